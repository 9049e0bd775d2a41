/*
 * Turns the command line into options, picks the folder to work in, brings its description files
 * up to date and finds the help document to open. ParseStartOptions fills the TStartOptions that
 * WorkDirProblem and ChooseWorkingFolder then read. SeedDeviceFiles weighs three fingerprints,
 * those of the installed file, of the user's copy and of the copy last recorded, to tell a copy it
 * may overwrite from one it must keep. The record file in DeviceFiles carries that knowledge from
 * one start to the next.
 */
#include "working_folder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>

#include "settings_file.h"
#include "text.h"
#include "text_file.h"

namespace qz::app {
namespace fs = std::filesystem;

namespace {

// Qt's own options that take a value (QGuiApplication's and the X11 platform's).
bool QtOptionTakesValue(const std::string& option) {
  // An option that takes a value but is missing here would leave its value to be read as an
  // argument: "-style fusion" would then fail on "fusion".
  static const char* const kWithValue[] = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                           "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-display",
                                           "-geometry", "-style", "-stylesheet", "-session", "-title", "-name"};
  // The option is a std::string, so each comparison is of text and not of pointers.
  return std::find(std::begin(kWithValue), std::end(kWithValue), option) != std::end(kWithValue);
}

}  // namespace

bool IsCommand(const std::string& argument) {
  return argument == "scan" || argument == "export" || argument == "poll" || argument == "watch";
}

// One pass collects the options, and the rules between them are checked only after it, because
// they may come in any order: "--once watch" is as good as "watch --once". Branches that take a
// value move i past it themselves.
TStartOptions ParseStartOptions(const std::vector<std::string>& arguments) {
  TStartOptions options;
  bool formatGiven = false;
  bool scanOptionGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--version" || argument == "-v") {
      options.ShowVersion = true;
    } else if (argument == "--help" || argument == "-h") {
      options.ShowHelp = true;
    } else if (argument == "--workdir") {
      if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
        options.Error = "--workdir needs a folder";
        return options;
      }
      options.WorkDir = arguments[++i];
    } else if (argument.rfind("--workdir=", 0) == 0) {
      // 10 is the length of "--workdir=", as 9 is that of "--format=" below; a changed option name
      // needs its number changed too.
      options.WorkDir = argument.substr(10);
      if (options.WorkDir->empty()) options.Error = "--workdir needs a folder";
    } else if (argument == "--create") {
      options.CreateWorkDir = true;
    } else if (argument == "--format" || argument.rfind("--format=", 0) == 0) {
      if (argument == "--format" && i + 1 == arguments.size()) {
        options.Error = "--format needs csv or json";
        return options;
      }
      // The value is stored unchecked here; the last test after the loop turns down anything but
      // csv and json.
      options.Format = argument == "--format" ? arguments[++i] : argument.substr(9);
      formatGiven = true;
    } else if (argument == "--range" || argument == "--community") {
      if (i + 1 == arguments.size() || ListItems(arguments[i + 1], ',').empty()) {
        options.Error = argument + (argument == "--range" ? " needs FIRST-LAST" : " needs a name");
        return options;
      }
      // Given again, each adds to the ones before.
      std::string& list = argument == "--range" ? options.Range : options.Community;
      // "--range A --range B" gives "A,B": the comma goes in only when something is there already.
      list += (list.empty() ? "" : ",") + arguments[++i];
      scanOptionGiven = true;
    } else if (argument == "--yes" || argument == "--prune") {
      (argument == "--yes" ? options.Yes : options.Prune) = true;
      scanOptionGiven = true;
    } else if (argument == "--once") {
      options.Once = true;
    } else if (argument.rfind("--", 0) == 0) {
      options.Error = "unknown option " + argument;
      // This return keeps unknown "--" options from reaching the next branch, which would pass
      // them over as Qt's.
      return options;
    } else if (argument.size() > 1 && argument[0] == '-') {
      // Skips the value along with its option. A lone "-" is too short for this branch and ends as
      // an unexpected argument.
      if (QtOptionTakesValue(argument)) ++i;
    } else if (options.Command.empty() && IsCommand(argument)) {
      // Taken only while no command is set, so in "scan poll" the second word falls through to the
      // error below.
      options.Command = argument;
    } else {
      options.Error = "unexpected argument \"" + argument + "\"";
      return options;
    }
  }
  // One message at most comes from this chain, the first rule broken. The format test holds
  // without --format as well, since Format starts as "csv".
  if (options.CreateWorkDir && !options.WorkDir) options.Error = "--create goes with --workdir";
  else if (formatGiven && options.Command != "export") options.Error = "--format goes with export";
  else if (scanOptionGiven && options.Command != "scan")
    options.Error = "--range, --community, --yes and --prune go with scan";
  else if (options.Once && options.Command != "watch") options.Error = "--once goes with watch";
  else if (options.Format != "csv" && options.Format != "json") options.Error = "--format is csv or json";
  return options;
}

// Makes nothing itself: with --create a missing folder gives no problem here, and SeedDeviceFiles
// is what creates a folder that does not exist.
std::string WorkDirProblem(const TStartOptions& options) {
  if (!options.WorkDir) return {};
  std::error_code error;
  // The error_code form does not throw; for a missing path it gives a status for which both
  // is_directory and exists are false, which leads to the last two answers.
  const fs::file_status status = fs::status(*options.WorkDir, error);
  if (fs::is_directory(status)) return {};
  if (fs::exists(status)) return *options.WorkDir + " is not a folder";
  if (!options.CreateWorkDir) return "the folder " + *options.WorkDir + " does not exist (--create makes it)";
  return {};
}

// The options, the commands and the limit of 65,536 addresses are written out by hand, so a change
// in ParseStartOptions has to be repeated here.
std::string HelpText(const std::string& programName) {
  return "Usage: " + programName +
         " [--workdir DIR [--create]]\n"
         "         [scan [--range FIRST-LAST]... [--community NAME]... [--yes] [--prune]\n"
         "         | export [--format csv|json] | poll | watch [--once]]\n"
         "Finds the maker's SNMP devices on an IPv4 range, shows and changes them.\n\n"
         "  scan           scan the settings' ranges (or those of --range, such as\n"
         "                 10.0.0.1-10.0.0.254,10.0.4.0/22, each --range adding) with\n"
         "                 the settings' SNMP profiles or read communities (or those\n"
         "                 of --community, such as public,site7, tried in order) and\n"
         "                 add what it finds to the device list as the window's scan\n"
         "                 does; a listed device it does not find stays listed,\n"
         "                 marked, unless --prune removes it; the changes on stdout;\n"
         "                 more than 65,536 addresses need --yes\n"
         "  export         ask each listed device once and print the list as CSV\n"
         "                 (--format json: as JSON); no window is opened\n"
         "  poll           poll the listed devices once and print a JSON line for\n"
         "                 each; exit status 0 all normal, 1 some in alarm, 2 some\n"
         "                 not answering, 3 an error\n"
         "  watch          watch the listed devices without a window until SIGTERM or\n"
         "                 SIGINT, as the Fleet window does: poll them, receive traps,\n"
         "                 record the history, run [Fleet] OnChange; one line per\n"
         "                 event on stderr; SIGHUP reads the settings, the device list\n"
         "                 and the profiles again; one watcher per working folder\n"
         "                 (--once: one cycle, and the exit status of poll)\n"
         "  --workdir DIR  keep the settings and the device list in DIR\n"
         "                 (default: the current folder when it holds QZexplorer.ini,\n"
         "                 else $XDG_DATA_HOME/qz-explorer or ~/.local/share/qz-explorer)\n"
         "  --create       make the --workdir folder when it does not exist (with\n"
         "                 the default settings, for the window and the commands)\n"
         "  --version      print the version and stop\n"
         "  --help         print this text and stop\n";
}

std::string ChooseWorkingFolder(const TStartOptions& options, const std::string& currentFolder,
                                const std::string& xdgDataHome, const std::string& home) {
  if (options.WorkDir) return *options.WorkDir;
  std::error_code ignored;
  // An error while looking counts as no settings file, and the choice moves on to the user's data
  // folder.
  if (fs::is_regular_file(fs::path(currentFolder) / kSettingsFileName, ignored)) return currentFolder;
  // The XDG base directory rule: an empty or relative XDG_DATA_HOME is ignored.
  const fs::path dataHome =
      !xdgDataHome.empty() && fs::path(xdgDataHome).is_absolute() ? fs::path(xdgDataHome) : fs::path(home) / ".local/share";
  // The folder is only named, not looked for, so it may not exist yet.
  return (dataHome / "qz-explorer").generic_string();
}

namespace {

// Tells a changed copy from the one copied (FNV-1a, 64 bits): a change
// check, not a guard against anyone.
std::string Fingerprint(const std::string& bytes) {
  // The bytes are taken as unsigned char so that values above 127 are not sign-extended, which
  // would change the hash where char is signed. These fingerprints are stored in the record: with
  // another hash, copies the user never touched would no longer match it and would stop following
  // the installation.
  uint64_t hash = 14695981039346656037ULL;
  for (const unsigned char octet : bytes) hash = (hash ^ octet) * 1099511628211ULL;
  // Sixteen hex digits and the closing zero. Even an empty file gets sixteen digits, so a
  // fingerprint is never mistaken for the empty string that means nothing is recorded.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Per file name: the fingerprint of what was copied, and of the installed
// file last said to differ from the copy.
struct TInstalled {
  std::string Copied;
  std::string Said;
};

// Each line is name, tab, Copied, tab, Said. In "a.xml<tab>11<tab>22" the tabs are at 5 and 8, so
// Copied is the two characters from 6 and Said is the rest from 9. Lines with an empty name or
// fewer than two tabs are passed over, and a repeated name keeps its last line.
std::map<std::string, TInstalled> ParseInstalledRecord(const std::string& bytes) {
  std::map<std::string, TInstalled> record;
  for (const std::string& line : SplitLines(bytes)) {
    const size_t first = line.find('\t');
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (first == 0 || second == std::string::npos) continue;
    record[line.substr(0, first)] = {line.substr(first + 1, second - first - 1), line.substr(second + 1)};
  }
  return record;
}

// The map keeps its names sorted, so an unchanged record gives the same bytes again, on which the
// comparison at the end of SeedDeviceFiles relies.
std::string FormatInstalledRecord(const std::map<std::string, TInstalled>& record) {
  std::string bytes;
  for (const auto& [name, installed] : record) bytes += name + "\t" + installed.Copied + "\t" + installed.Said + "\n";
  return bytes;
}

}  // namespace

// Failure is set only when one of the folders cannot be made. A single file that cannot be read or
// written is passed over, and its record entry keeps what it held, so the next start tries it
// again.
TSeedResult SeedDeviceFiles(const std::string& sharedDeviceFiles, const std::string& folder) {
  TSeedResult result;
  std::error_code error;
  // A working folder the program makes is its user's alone (an existing one keeps its mode).
  if (!fs::exists(folder, error)) {
    fs::create_directories(folder, error);
    if (error) return {error.message(), {}};
    // Applies to the folder itself; parents made by create_directories keep their default mode.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  }
  const fs::path target = fs::path(folder) / "DeviceFiles";
  fs::create_directories(target, error);
  if (error) return {error.message(), {}};
  // Without installed files there is nothing to compare, yet DeviceFiles has been made by now.
  if (!fs::is_directory(sharedDeviceFiles, error)) return result;
  const std::string recordPath = (target / kInstalledRecordName).string();
  const std::string recordBefore = ReadFile(recordPath).Bytes;
  std::map<std::string, TInstalled> record = ParseInstalledRecord(recordBefore);
  for (const auto& entry : fs::directory_iterator(sharedDeviceFiles, error)) {
    if (!entry.is_regular_file(error)) continue;
    const std::string name = entry.path().filename().string();
    const TFileRead shared = ReadFile(entry.path().string());
    if (!shared.Error.empty()) continue;
    const std::string installed = Fingerprint(shared.Bytes);
    const std::string copy = (target / name).string();
    // A name not recorded yet gets an entry with two empty strings, which match no fingerprint.
    // The reference writes straight into the map.
    TInstalled& known = record[name];
    if (!fs::exists(copy, error)) {
      // An empty answer means the write succeeded. Only then is the fingerprint recorded, or the
      // record would speak of a copy that is not there.
      if (WriteWholeFile(copy, shared.Bytes).empty()) known = {installed, {}};
      continue;
    }
    const TFileRead held = ReadFile(copy);
    if (!held.Error.empty()) continue;
    const std::string copied = Fingerprint(held.Bytes);
    if (copied == installed) {
      // Also takes in a copy the program did not make: once it equals the installed file it is
      // recorded, and from then on it follows newer ones.
      known = {installed, {}};
    } else if (copied == known.Copied) {
      // Copied by the program and never changed: it follows the installation.
      if (WriteWholeFile(copy, shared.Bytes).empty()) known = {installed, {}};
    } else if (known.Said != installed) {
      result.Differing.push_back(name);
      // With a user's copy U and an installed file A, the first start names the file and stores A,
      // later starts are silent, and a newer installed B is named once more. Copied is left alone,
      // so a copy put back to the recorded content follows the installation again.
      known.Said = installed;
    }
  }
  // Written only when something changed, so an ordinary start leaves the file untouched. If the
  // write fails, the next start works from the old record and may name the same files again.
  if (const std::string recordAfter = FormatInstalledRecord(record); recordAfter != recordBefore)
    WriteWholeFile(recordPath, recordAfter);
  // A directory is read in no particular order; sorting keeps the message the same from run to
  // run.
  std::sort(result.Differing.begin(), result.Differing.end());
  return result;
}

std::string DifferingDescriptionFilesText(const std::vector<std::string>& names, const std::string& sharedDeviceFiles) {
  if (names.empty()) return {};
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return "DeviceFiles: " + list + (names.size() == 1 ? " differs" : " differ") +
         " from the description files installed with this version (kept as they are; the installed ones are in " +
         sharedDeviceFiles + ")";
}

// Works on the text of the path alone: "/usr/bin" gives "/usr/share/qz-explorer". The folder must
// come without a trailing slash, since the parent of "/usr/bin/" is "/usr/bin".
std::string SharedDataFolder(const std::string& programFolder) {
  return (fs::path(programFolder).parent_path() / "share" / "qz-explorer").lexically_normal().string();
}

std::string CompiledHelpName(THelpLanguage language) {
  return language == THelpLanguage::English ? "QZ_Explorer_E.chm" : "QZ_Explorer_R.chm";
}

// A path is returned only if a regular file is there at the time; an error while looking counts as
// absent, so the search goes on to the manual and then to the empty answer.
std::string HelpDocument(THelpLanguage language, const std::string& workingFolder, const std::string& sharedFolder) {
  std::error_code ignored;
  const fs::path compiled = fs::path(workingFolder) / "Help" / CompiledHelpName(language);
  if (fs::is_regular_file(compiled, ignored)) return compiled.string();
  const fs::path manual =
      fs::path(sharedFolder) / "manual" / (language == THelpLanguage::English ? "en" : "ru") / "index.html";
  if (fs::is_regular_file(manual, ignored)) return manual.string();
  return {};
}

}  // namespace qz::app
