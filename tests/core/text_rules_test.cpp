// Device text as bytes, the extra settings file, number bounds, file names
// from device text, the durable file writes and what a console paste types.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <ios>

#include "conf_file.h"
#include "console_text.h"
#include "description_file.h"
#include "device_text.h"
#include "peers.h"
#include "settings_file.h"
#include "text.h"
#include "text_file.h"
#include "working_folder.h"

using namespace qz::app;

// Bytes that form well-formed UTF-8 are kept as they are, whatever the code page; otherwise the
// code page decodes the whole text. D1 EA shows the choice: D1 opens a two-byte UTF-8 sequence but
// EA cannot continue it, so the page decides, giving two Cyrillic letters under cp1251 and two
// accented Latin ones under Latin-1. An octet the page leaves undefined, such as 98 in cp1251,
// becomes U+FFFD.
TEST(DeviceText, DecodesByTheOneRule) {
  struct Case {
    const char* name;
    // A std::string with an explicit length in the NUL row: built from a plain literal, the text
    // would end at the zero byte and the row would test "a" alone.
    std::string bytes;
    TCodePage codePage;
    std::string shown;  // UTF-8
  };
  const Case cases[] = {
      {"ASCII", "Rack 3", TCodePage::Latin1, "Rack 3"},
      {"Latin-1", "M\xFCller", TCodePage::Latin1, "M\xC3\xBCller"},
      {"cp1251", "\xD1\xEA\xEB\xE0\xE4", TCodePage::Windows1251, "\xD0\xA1\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4"},
      {"cp1251 read as Latin-1", "\xD1\xEA", TCodePage::Latin1, "\xC3\x91\xC3\xAA"},
      {"valid UTF-8 stays", "\xD0\xA1 \xE2\x82\xAC", TCodePage::Latin1, "\xD0\xA1 \xE2\x82\xAC"},
      {"0xFF", "\xFF", TCodePage::Latin1, "\xC3\xBF"},
      {"overlong UTF-8 is not UTF-8", "\xC0\xAF", TCodePage::Latin1, "\xC3\x80\xC2\xAF"},
      {"surrogate is not UTF-8", "\xED\xA0\x80", TCodePage::Latin1, "\xC3\xAD\xC2\xA0\xC2\x80"},
      {"cp1251 hole", "\x98", TCodePage::Windows1251, "\xEF\xBF\xBD"},
      {"NUL kept", std::string("a\0b", 3), TCodePage::Latin1, std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeDeviceText(c.bytes, c.codePage), c.shown) << c.name;
}

// Encoding must be undone by DecodeDeviceText, which tries UTF-8 before the code page. So the
// page's octets can be used only when they exist and do not themselves read as UTF-8. The last row
// shows the second condition: its two characters are D1 A9 in Latin-1, which is also valid UTF-8
// for the single character U+0469, so the text stays in UTF-8 as C3 91 C2 A9.
TEST(DeviceText, TypedTextReadsBackAsTyped) {
  struct Case {
    const char* name;
    std::string typed;  // UTF-8
    TCodePage codePage;
    std::string bytes;
  };
  const Case cases[] = {
      {"ASCII", "Store 2", TCodePage::Latin1, "Store 2"},
      {"Latin-1 letter", "M\xC3\xBCller", TCodePage::Latin1, "M\xFCller"},
      {"Cyrillic in cp1251", "\xD0\xA1\xD0\xBA", TCodePage::Windows1251, "\xD1\xEA"},
      {"Cyrillic has no Latin-1 octet", "\xD0\xA1\xD0\xBA", TCodePage::Latin1, "\xD0\xA1\xD0\xBA"},
      {"euro sign in cp1251", "\xE2\x82\xAC", TCodePage::Windows1251, "\x88"},
      {"code page octets that look like UTF-8", "\xC3\x91\xC2\xA9", TCodePage::Latin1, "\xC3\x91\xC2\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeTypedText(c.typed, c.codePage), c.bytes) << c.name;
    // The round trip is checked with the same code page on both sides. It holds for the rows that
    // fell back to UTF-8 too, because the decoder needs no mark to tell the two forms apart.
    EXPECT_EQ(DecodeDeviceText(EncodeTypedText(c.typed, c.codePage), c.codePage), c.typed) << c.name;
  }
}

TEST(DeviceText, CodePageNames) {
  for (TCodePage page : {TCodePage::Latin1, TCodePage::Windows1251}) EXPECT_EQ(CodePageNamed(CodePageName(page)), page);
  // An unknown name gives no value instead of some default page, so the caller has to choose what
  // to do.
  EXPECT_EQ(CodePageNamed("koi8-r"), std::nullopt);
}

// CR LF counts as one Enter, while a lone CR or a lone LF is one each. That makes the order
// matter: "\r\n" gives one CR, but "\n\r" gives two. Tabs and escape sequences pass through
// untouched.
TEST(ConsolePaste, LineBreaksAreEnterAndWhatTheScreenCannotShowIsAQuestionMark) {
  const struct {
    std::u16string Pasted;
    // One byte for each character, not UTF-8: U+00E9 becomes E9 and U+00FF, the last one that
    // fits, becomes FF. Anything above is a question mark, and a surrogate pair counts as one
    // character, so U+1F600 gives one mark and not two.
    std::string Typed;
  } cases[] = {
      {u"ls -l\r\n", "ls -l\r"},
      {u"a\nb\rc\r\n\r\nd", "a\rb\rc\r\rd"},
      {u"\n\r", "\r\r"},
      {u"tab\there\x1b[A", "tab\there\x1b[A"},
      {u"caf\u00e9 \u00ff", "caf\xe9 \xff"},
      {u"\u0436\u20ac", "??"},
      {u"\U0001F600!", "?!"},
      {std::u16string(1, u'\xD800') + u"x", "?x"},  // a lone half of a pair
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CharactersOfPaste(c.Pasted), c.Typed) << c.Typed;
}

// An empty setting means xterm without a complaint. A name is refused if it has a space, a control
// character or a byte outside ASCII, or if it is longer than 40 characters; then xterm is used and
// the problem is reported. The comparison with "dumb" ignores case, yet the name is announced in
// the case it was written in.
TEST(ConsoleTerminal, TheTypeAnnouncedAndWhetherTheScreenIsThatTerminal) {
  const std::string problem = "[Console] Terminal is not a terminal type; the console is an xterm";
  const struct {
    std::string Setting;
    // The three parts are the name to announce, whether the screen acts as that terminal, and the
    // problem text. Only the two spellings of "dumb" give false. "dumb " is not trimmed: its
    // trailing space makes it a faulty name, so it ends as xterm with true.
    TConsoleTerminal Terminal;
  } cases[] = {
      {"", {"xterm", true, ""}},
      {"xterm", {"xterm", true, ""}},
      {"vt100", {"vt100", true, ""}},
      {"VT220", {"VT220", true, ""}},
      {"xterm-256color", {"xterm-256color", true, ""}},
      {"dumb", {"dumb", false, ""}},
      {"DUMB", {"DUMB", false, ""}},
      {"dumb ", {"xterm", true, problem}},
      {"vt100\r\nIAC", {"xterm", true, problem}},
      {"\xff\xf0", {"xterm", true, problem}},
      {std::string(41, 'x'), {"xterm", true, problem}},
      {std::string(40, 'x'), {std::string(40, 'x'), true, ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(ConsoleTerminalOf(c.Setting), c.Terminal) << c.Setting;
}

// Sections and keys the program has no use for, such as Later/Key, survive a rewrite. Comment
// lines and lines without an equals sign do not: neither "; comment" nor "not a line" is in the
// formatted text.
TEST(ConfFile, KeepsWhatItDoesNotKnow) {
  // The input mixes CR LF with bare LF and puts spaces around one equals sign; the output has CR
  // LF throughout and no such spaces. A line is split at its first equals sign, so "Key=a=b" has
  // the value "a=b".
  TConfFile conf = ParseConf("; comment\r\n[Text]\r\nCodePage = Windows-1251\r\n\r\n[Later]\nKey=a=b\nnot a line\n");
  EXPECT_EQ(conf.Value("Text/CodePage"), "Windows-1251");
  EXPECT_EQ(conf.Value("Later/Key"), "a=b");
  EXPECT_EQ(conf.Value("Text/Missing", "fallback"), "fallback");
  // Set replaces the value of a known key in its place, and a key of a new section goes to the end
  // of the file, so the order the user sees stays the same.
  conf.Set("Text/CodePage", "Latin-1");
  conf.Set("History/Days", "90");
  EXPECT_EQ(FormatConf(conf), "[Text]\r\nCodePage=Latin-1\r\n\r\n[Later]\r\nKey=a=b\r\n\r\n[History]\r\nDays=90\r\n");
  // Formatting must be stable: once a file is in the normal form, reading and writing it again
  // changes nothing.
  EXPECT_EQ(FormatConf(ParseConf(FormatConf(conf))), FormatConf(conf));
}

// Clamping applies to text that converts to a 32-bit number. 2147483647 is the largest of these
// and is brought down to 60000, whereas 99999999999 does not fit and throws just as "abc" and the
// empty text do. Callers must therefore be ready for EConvertError.
TEST(SettingsNumbers, AreBroughtIntoTheirRange) {
  const struct {
    const char* text;
    TNumberRange range;
    // No value here means that the conversion is expected to throw.
    std::optional<int32_t> value;
  } cases[] = {{"100", kSnmpTimeOutRange, 100},      {"-1", kSnmpTimeOutRange, 1},
               {"0", kSnmpTimeOutRange, 1},          {"2147483647", kSnmpTimeOutRange, 60000},
               {"1000000", kRetryCountRange, 10},    {"-5", kRetryCountRange, 0},
               {"0", kRetryCountRange, 0},           {"abc", kPingTimeOutRange, std::nullopt},
               {"", kPingTimeOutRange, std::nullopt}, {"99999999999", kPingTimeOutRange, std::nullopt}};
  for (const auto& c : cases) {
    if (c.value) {
      EXPECT_EQ(ClampedNumber(c.text, c.range), *c.value) << c.text;
    } else {
      EXPECT_THROW(ClampedNumber(c.text, c.range), qz::EConvertError) << c.text;
    }
  }
}

// An overlong line loses its tail, not its place: the rest of the ten million characters is
// skipped up to the line break, so "next" is still the second line. The final line break ends a
// line and does not start an empty third one.
TEST(TextFile, LinesAreCut) {
  const auto lines = SplitLines(std::string(10'000'000, '7') + "\r\nnext\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), kMaxLineBytes);
  EXPECT_EQ(lines[1], "next");
}

// WriteWholeFile returns an empty string on success and the reason as text on failure. It writes
// to the path with ".new" added and puts that in place of the old file afterwards, which is why a
// failure at the temporary leaves the old content whole.
TEST(TextFile, AFailedWriteSaysWhyAndKeepsTheOldFile) {
  qz::test::ScratchDir dir("write");
  const std::string path = dir.File("list");
  EXPECT_EQ(WriteWholeFile(path, "old"), "");
  std::filesystem::create_directory(path + ".new");
  // The entry inside makes the folder non-empty, so that a plain remove could not clear it out of
  // the way either.
  std::filesystem::create_directory(path + ".new/blocker");
  // The temporary file is made new: a folder at its name is not made away with.
  EXPECT_EQ(WriteWholeFile(path, "new"), "File exists");
  EXPECT_TRUE(std::filesystem::is_directory(path + ".new/blocker"));
  EXPECT_EQ(qz::test::ReadFileBytes(path), "old");
  // The parent folder is not created on the way. Only the presence of a reason is checked here,
  // not its wording.
  EXPECT_NE(WriteWholeFile(dir.File("no folder/list"), "new"), "");
  EXPECT_EQ(ReadFile(dir.File("missing")).Error, "No such file or directory");
  EXPECT_EQ(ReadFile(dir.Path()).Error, "Is a directory");
  // A failed read hands back no partial bytes along with its error.
  EXPECT_EQ(ReadFile(dir.Path()).Bytes, "");
}

#ifndef _WIN32
TEST(TextFile, ANewFileIsTheOwnersAloneAndAnOldOneKeepsItsMode) {
  qz::test::ScratchDir dir("modes");
  // Gives 0 when stat fails, which matches none of the expected modes, so a missing file fails the
  // test instead of passing unnoticed.
  const auto mode = [](const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
  };
  const std::string fresh = dir.File("QZexplorer.ini");
  ASSERT_EQ(WriteWholeFile(fresh, "secret community"), "");
  EXPECT_EQ(mode(fresh), 0600u);
  const std::string old = dir.File("QZdevices.cfg");
  ASSERT_EQ(WriteWholeFile(old, "first"), "");
  // Replacing a file through a temporary would give it the temporary's mode, so the old file's
  // mode has to be carried over. 0644 and 0640 prove this, since a new file gets 0600. chmod sets
  // the mode exactly, whatever the umask of the test run.
  for (const mode_t kept : {0644u, 0640u, 0600u}) {
    ASSERT_EQ(chmod(old.c_str(), kept), 0);
    ASSERT_EQ(WriteWholeFile(old, "again"), "");
    EXPECT_EQ(mode(old), kept) << std::oct << kept;
  }
}
#endif

TEST(TextFile, LeftoverTemporaryIsRemoved) {
  qz::test::ScratchDir dir("leftover");
  const std::string path = dir.File("list");
  qz::test::WriteFileBytes(path + ".new", "half");
  // Takes the path of the real file and adds ".new" itself; passing the temporary's own name would
  // look for the wrong file.
  RemoveLeftoverTemporary(path);
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

// The bound on the number of lines keeps a file of nothing but line breaks from filling memory,
// which the bound on line length cannot do.
TEST(TextFile, NoLinesPastTheBound) {
  bool cut = false;
  const auto lines = SplitLines(std::string(1'000'000, '\n'), &cut, 1000);
  EXPECT_EQ(lines.size(), 1000u);
  EXPECT_TRUE(cut);
  // Two lines with a bound of two are not a cut: the flag tells of lines left out, not of the
  // bound being reached. The call also has to set it back to false, as the one before left it
  // true.
  EXPECT_EQ(SplitLines("a\nb\n", &cut, 2).size(), 2u);
  EXPECT_FALSE(cut);
  EXPECT_EQ(SplitLines(std::string(10'000'000, '\n')).size(), kMaxLines);
}

#ifndef _WIN32
// A link at the temporary's name, dangling or to a file outside, is never
// written through; the start-up clean-up removes it, and never its target.
TEST(TextFile, NoWriteThroughALink) {
  qz::test::ScratchDir dir("links");
  qz::test::ScratchDir outside("outside");
  const std::string path = dir.File("QZdevices.prev");
  const std::string target = outside.File("victim");
  for (const bool dangling : {false, true}) {
    // Clears the target of the earlier pass; removing a file that is not there is no error for
    // std::filesystem::remove.
    std::filesystem::remove(target);
    if (!dangling) qz::test::WriteFileBytes(target, "not yours");
    // create_symlink throws if the name is taken. The second link at this name, made after the
    // write, thus also proves that the write left nothing at the temporary's name.
    std::filesystem::create_symlink(target, path + ".new");
    EXPECT_EQ(WriteWholeFile(path, "device names"), "") << dangling;
    EXPECT_EQ(qz::test::ReadFileBytes(path), "device names") << dangling;
    // In the dangling pass the target must still be missing: opening the link for writing with
    // plain creation would have made the file outside the folder.
    EXPECT_EQ(std::filesystem::exists(target), !dangling) << dangling;
    if (!dangling) {
      EXPECT_EQ(qz::test::ReadFileBytes(target), "not yours");
    }
    std::filesystem::create_symlink(target, path + ".new");
    RemoveLeftoverTemporary(path);
    // symlink_status looks at the link itself. Plain exists follows it, and for a dangling link
    // would answer false even if the link were still there.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + ".new"))) << dangling;
    EXPECT_EQ(std::filesystem::exists(target), !dangling) << dangling;
  }
  // A link at the file's own name is replaced, not followed.
  qz::test::WriteFileBytes(target, "not yours");
  // The loop left a regular file at this name, which would make create_symlink throw.
  std::filesystem::remove(path);
  std::filesystem::create_symlink(target, path);
  EXPECT_EQ(WriteWholeFile(path, "device names"), "");
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(qz::test::ReadFileBytes(target), "not yours");
}

// Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does so
// here, so a reader that opens it in the ordinary way would hang the test instead of failing it.
TEST(TextFile, OnlyRegularFilesAreRead) {
  qz::test::ScratchDir dir("special");
  const std::string fifo = dir.File("QZdevices.cfg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadFile(fifo).Error, "Is a FIFO, not a file");
}
#endif

// Each unsuitable character is replaced by one underscore, so the length stays the same. In "../"
// the first dot and the slash are replaced and the second dot stays, giving "_._"; a dot inside a
// name, as in "QZ-5_b.v2", is fine. The empty type is not safe and sanitises to an empty text, so
// the result can still be no file name.
TEST(DeviceTypes, OnlyPlainNamesNameAFile) {
  const struct {
    std::string type;
    bool safe;
    std::string sanitised;
  } cases[] = {{"QZ300", true, "QZ300"},
               {"QZ120exp", true, "QZ120exp"},
               {"QZ-5_b.v2", true, "QZ-5_b.v2"},
               {"../../../../tmp/x/QZ300", false, "_.__.__.__._tmp_x_QZ300"},
               {std::string("QZ300\0x", 7), false, "QZ300_x"},
               {"..", false, "_."},
               {"", false, ""},
               {"C:\\QZ300", false, "C__QZ300"},
               {"QZ 300", false, "QZ_300"}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsSafeDeviceType(c.type), c.safe) << c.type;
    EXPECT_EQ(SanitisedDeviceType(c.type), c.sanitised) << c.type;
  }
}

// The arguments come without the program's name. Single-dash options of Qt are passed over along
// with their values: "offscreen" and "fusion" are not taken for commands, and "-reverse" takes no
// value, so the option after it is still read.
TEST(StartOptions, ReadTheCommandLine) {
  const struct {
    std::vector<std::string> arguments;
    bool version;
    bool help;
    std::optional<std::string> workDir;
    // Rows with an error still list the other fields, because what was read before or besides the
    // fault is kept: "poll --format json" reports that the two do not go together and yet has the
    // command poll and the format json.
    std::string error;
    // The defaults from here on let a row stop at the last field it cares about; csv is the format
    // even when no command is given.
    bool create = false;
    std::string command = "";
    std::string format = "csv";
    std::string range = "";
    bool yes = false;
    bool prune = false;
    bool once = false;
  } cases[] = {{{}, false, false, std::nullopt, ""},
               {{"--version"}, true, false, std::nullopt, ""},
               {{"--help"}, false, true, std::nullopt, ""},
               {{"--workdir", "/srv/qz"}, false, false, "/srv/qz", ""},
               {{"--workdir=/srv/qz"}, false, false, "/srv/qz", ""},
               {{"--workdir", "/srv/qz", "--create"}, false, false, "/srv/qz", "", true},
               {{"--create"}, false, false, std::nullopt, "--create goes with --workdir", true},
               {{"--workdir"}, false, false, std::nullopt, "--workdir needs a folder"},
               {{"--colour"}, false, false, std::nullopt, "unknown option --colour"},
               {{"devices.cfg"}, false, false, std::nullopt, "unexpected argument \"devices.cfg\""},
               {{"-platform", "offscreen"}, false, false, std::nullopt, ""},
               {{"-reverse", "-style", "fusion", "--version"}, true, false, std::nullopt, ""},
               {{"export"}, false, false, std::nullopt, "", false, "export"},
               {{"--workdir", "/srv/qz", "export", "--format", "json"}, false, false, "/srv/qz", "", false, "export", "json"},
               {{"export", "--format=csv"}, false, false, std::nullopt, "", false, "export"},
               {{"poll"}, false, false, std::nullopt, "", false, "poll"},
               {{"export", "--format", "xml"}, false, false, std::nullopt, "--format is csv or json", false, "export", "xml"},
               {{"export", "--format"}, false, false, std::nullopt, "--format needs csv or json", false, "export"},
               {{"poll", "--format", "json"}, false, false, std::nullopt, "--format goes with export", false, "poll", "json"},
               {{"export", "poll"}, false, false, std::nullopt, "unexpected argument \"poll\"", false, "export"},
               {{"scan", "--range", "127.0.0.1-127.0.0.9", "--yes"}, false, false, std::nullopt, "", false, "scan", "csv",
                "127.0.0.1-127.0.0.9", true},
               {{"scan", "--range"}, false, false, std::nullopt, "--range needs FIRST-LAST", false, "scan"},
               // Each --range adds to the ones before.
               {{"scan", "--range", "127.0.0.1-127.0.0.9", "--prune", "--range", "127.0.1.0/24"}, false, false,
                std::nullopt, "", false, "scan", "csv", "127.0.0.1-127.0.0.9,127.0.1.0/24", false, true},
               {{"export", "--yes"}, false, false, std::nullopt, "--range, --community, --yes and --prune go with scan",
                false, "export", "csv", "", true},
               {{"poll", "--prune"}, false, false, std::nullopt, "--range, --community, --yes and --prune go with scan",
                false, "poll", "csv", "", false, true},
               {{"watch"}, false, false, std::nullopt, "", false, "watch"},
               {{"watch", "--once"}, false, false, std::nullopt, "", false, "watch", "csv", "", false, false, true},
               {{"poll", "--once"}, false, false, std::nullopt, "--once goes with watch", false, "poll", "csv", "", false,
                false, true}};
  for (const auto& c : cases) {
    const TStartOptions options = ParseStartOptions(c.arguments);
    EXPECT_EQ(options.ShowVersion, c.version) << c.error;
    EXPECT_EQ(options.ShowHelp, c.help) << c.error;
    EXPECT_EQ(options.WorkDir, c.workDir) << c.error;
    EXPECT_EQ(options.Error, c.error);
    EXPECT_EQ(options.CreateWorkDir, c.create) << c.error;
    EXPECT_EQ(options.Command, c.command) << c.error;
    EXPECT_EQ(options.Format, c.format) << c.error;
    // Repeated ranges are joined with a comma into one text, in the order given, and are not
    // merged or checked against each other here.
    EXPECT_EQ(options.Range, c.range) << c.error;
    EXPECT_EQ(options.Yes, c.yes) << c.error;
    EXPECT_EQ(options.Prune, c.prune) << c.error;
    EXPECT_EQ(options.Once, c.once) << c.error;
  }
}

// A mistyped --workdir is said, not made; --create makes it.
TEST(StartOptions, AWorkDirThatIsNotThereNeedsCreate) {
  qz::test::ScratchDir dir("workdir");
  qz::test::WriteFileBytes(dir.File("plain"), "x");
  // The row without --create stands before the one with it, so the folder is certain to be missing
  // when its absence is tested. The last row shows that --create does not replace a plain file of
  // that name.
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } cases[] = {{{}, ""},
               {{"--workdir", dir.Path()}, ""},
               {{"--workdir", dir.File("new")}, "the folder " + dir.File("new") + " does not exist (--create makes it)"},
               {{"--workdir", dir.File("new"), "--create"}, ""},
               {{"--workdir", dir.File("plain"), "--create"}, dir.File("plain") + " is not a folder"}};
  for (const auto& c : cases) EXPECT_EQ(WorkDirProblem(ParseStartOptions(c.arguments)), c.problem);
}

// The order of choice is a folder named on the command line, then the given folder if it holds
// QZexplorer.ini, then the data home, then .local/share under the home folder.
TEST(WorkingFolder, IsTheOneWithSettingsElseTheUsersOwn) {
  qz::test::ScratchDir dir("workdir");
  const std::string withSettings = dir.File("kept");
  std::filesystem::create_directory(withSettings);
  qz::test::WriteFileBytes(withSettings + "/QZexplorer.ini", "x\r\n");
  const std::string empty = dir.File("empty");
  std::filesystem::create_directory(empty);
  EXPECT_EQ(ChooseWorkingFolder({}, withSettings, "", "/home/op"), withSettings);
  EXPECT_EQ(ChooseWorkingFolder({}, empty, "", "/home/op"), "/home/op/.local/share/qz-explorer");
#ifdef _WIN32
  // On Windows a path without a drive is not absolute to std::filesystem, and a data home that is
  // not absolute is passed over, as the "relative" case shows.
  const std::string dataHome = "C:/data/op";
#else
  const std::string dataHome = "/data/op";
#endif
  EXPECT_EQ(ChooseWorkingFolder({}, empty, dataHome, "/home/op"), dataHome + "/qz-explorer");
  EXPECT_EQ(ChooseWorkingFolder({}, empty, "relative", "/home/op"), "/home/op/.local/share/qz-explorer");
  TStartOptions options;
  options.WorkDir = empty;
  // The named folder wins although it is empty and the other one has settings.
  EXPECT_EQ(ChooseWorkingFolder(options, withSettings, "", "/home/op"), empty);
}

// A new version's description files reach the copies the user never
// changed; a copy that differs otherwise stays, and is named once per
// installed version.
TEST(WorkingFolder, UpgradesReachTheCopiesTheUserNeverChanged) {
  qz::test::ScratchDir dir("upgrade");
  const std::string shared = dir.File("shared");
  std::filesystem::create_directory(shared);
  for (const char* name : {"QZ120.par", "QZ300.par", "QZ50.par"})
    qz::test::WriteFileBytes(shared + "/" + name, std::string("version 1 of ") + name);
  // Neither "home" nor the folder in it exists yet; seeding makes the whole path.
  const std::string folder = dir.File("home/qz-explorer");
  const std::string copies = folder + "/DeviceFiles/";
  EXPECT_EQ(SeedDeviceFiles(shared, folder).Differing, std::vector<std::string>{});
  qz::test::WriteFileBytes(copies + "QZ120.par", "the user's own QZ120");
  // Copied by an earlier version that kept no record: it may be the user's.
  qz::test::WriteFileBytes(copies + "QZ999.par", "an old copy");
  qz::test::WriteFileBytes(shared + "/QZ999.par", "version 2 of QZ999.par");
  for (const char* name : {"QZ120.par", "QZ300.par"})
    qz::test::WriteFileBytes(shared + "/" + name, std::string("version 2 of ") + name);
  // Four outcomes at once: QZ300 is still as it was seeded and is replaced, QZ120 was edited and
  // QZ999 has no record, so both are kept and named, and QZ50 has no new version and is left out
  // of the list.
  const TSeedResult upgraded = SeedDeviceFiles(shared, folder);
  EXPECT_EQ(upgraded.Differing, (std::vector<std::string>{"QZ120.par", "QZ999.par"}));
  EXPECT_EQ(qz::test::ReadFileBytes(copies + "QZ300.par"), "version 2 of QZ300.par");
  EXPECT_EQ(qz::test::ReadFileBytes(copies + "QZ50.par"), "version 1 of QZ50.par");
  EXPECT_EQ(qz::test::ReadFileBytes(copies + "QZ120.par"), "the user's own QZ120");
  EXPECT_EQ(qz::test::ReadFileBytes(copies + "QZ999.par"), "an old copy");
  // Said once: the next start is quiet, until another version differs.
  EXPECT_EQ(SeedDeviceFiles(shared, folder).Differing, std::vector<std::string>{});
  qz::test::WriteFileBytes(shared + "/QZ120.par", "version 3 of QZ120.par");
  // Only QZ120 is named again, as only its installed file has changed since the last report; QZ999
  // differs as before and stays quiet.
  EXPECT_EQ(SeedDeviceFiles(shared, folder).Differing, std::vector<std::string>{"QZ120.par"});
  EXPECT_EQ(qz::test::ReadFileBytes(copies + "QZ120.par"), "the user's own QZ120");
  EXPECT_EQ(DifferingDescriptionFilesText({"QZ120.par"}, "/usr/share/qz-explorer/DeviceFiles"),
            "DeviceFiles: QZ120.par differs from the description files installed with this version (kept as they "
            "are; the installed ones are in /usr/share/qz-explorer/DeviceFiles)");
}

TEST(WorkingFolder, SeedingNeverOverwritesTheUsersFiles) {
  qz::test::ScratchDir dir("seed");
  const std::string shared = dir.File("shared");
  std::filesystem::create_directory(shared);
  qz::test::WriteFileBytes(shared + "/QZ120.par", "shared QZ120");
  qz::test::WriteFileBytes(shared + "/QZ300.par", "shared QZ300");
  const std::string folder = dir.File("home/qz-explorer");
  EXPECT_EQ(SeedDeviceFiles(shared, folder).Failure, "");
  EXPECT_EQ(qz::test::ReadFileBytes(folder + "/DeviceFiles/QZ300.par"), "shared QZ300");
  qz::test::WriteFileBytes(folder + "/DeviceFiles/QZ300.par", "edited by the user");
  qz::test::WriteFileBytes(shared + "/QZ50.par", "shared QZ50");
  // The second run has to do both things: leave the edited QZ300 alone and still bring in QZ50,
  // which was installed after the first run. Skipping the whole folder because it exists would
  // fail here.
  EXPECT_EQ(SeedDeviceFiles(shared, folder).Failure, "");
  EXPECT_EQ(qz::test::ReadFileBytes(folder + "/DeviceFiles/QZ300.par"), "edited by the user");
  EXPECT_EQ(qz::test::ReadFileBytes(folder + "/DeviceFiles/QZ50.par"), "shared QZ50");
#ifndef _WIN32
  // The folder it made is its user's alone; one that was there keeps its mode.
  struct stat status {};
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  const std::string existing = dir.File("shared-folder");
  std::filesystem::create_directory(existing);
  // The mode is set by chmod because the one create_directory gives depends on the umask.
  ASSERT_EQ(chmod(existing.c_str(), 0755), 0);
  EXPECT_EQ(SeedDeviceFiles(shared, existing).Failure, "");
  ASSERT_EQ(stat(existing.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0755u);
#endif
}

TEST(Help, TheCompiledFileElseTheManualOfTheLanguage) {
  qz::test::ScratchDir dir("help");
  const std::string working = dir.File("working");
  const std::string shared = dir.File("share");
  std::filesystem::create_directories(working + "/Help");
  std::filesystem::create_directories(shared + "/manual/en");
  std::filesystem::create_directories(shared + "/manual/ru");
  // Paths compare by their parts: Windows writes its own separator between them.
  const auto path = [](const std::string& text) { return std::filesystem::path(text); };
  // With neither a compiled file nor a manual the answer is empty, although the folders for both
  // exist.
  EXPECT_EQ(HelpDocument(THelpLanguage::English, working, shared), "");
  qz::test::WriteFileBytes(shared + "/manual/en/index.html", "<html></html>");
  EXPECT_EQ(path(HelpDocument(THelpLanguage::English, working, shared)), path(shared + "/manual/en/index.html"));
  // The English manual is there by now, but it does not stand in for the missing Russian one.
  EXPECT_EQ(HelpDocument(THelpLanguage::Russian, working, shared), "");
  qz::test::WriteFileBytes(shared + "/manual/ru/index.html", "<html></html>");
  qz::test::WriteFileBytes(working + "/Help/QZ_Explorer_R.chm", "compiled");
  // Both Russian documents exist at this point, so this proves that the compiled file goes first.
  // It serves its own language only: English still gets its manual below.
  EXPECT_EQ(path(HelpDocument(THelpLanguage::Russian, working, shared)), path(working + "/Help/QZ_Explorer_R.chm"));
  EXPECT_EQ(path(HelpDocument(THelpLanguage::English, working, shared)), path(shared + "/manual/en/index.html"));
  // The shared folder is found from the program's folder by going up one level, so /usr/bin leads
  // to /usr/share.
  EXPECT_EQ(path(SharedDataFolder("/usr/bin")), path("/usr/share/qz-explorer"));
}
