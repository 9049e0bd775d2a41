// What a broken or hostile device, settings file or disk can do to the
// window: texts stay bytes, numbers stay in bounds, device text never names a
// file outside DeviceFiles, and a failed write says so.
#include <sys/mount.h>
#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <filesystem>

#include "capture.h"
#include "led.h"
#include "snmp_message.h"
#include "text_file.h"
#include "window_fixture.h"

using namespace qz::test;
using qz::snmp::TSnmpMessage;

namespace {

// The lab shared by the tests of TextTest. The first device has no name here, because SetUp gives
// it bytes that are not plain ASCII through SNMP; the second stays ASCII for comparison.
constexpr char kTextLab[] = R"(
[127.0.0.91]
type = QZ120
firmware = SNMP station vers. 1.06
location = Hall
[127.0.0.92]
type = QZ300
firmware = SNMP station vers. 2.10
name = Second unit
location = Roof
)";

const char* const kSysNameOid = "1.3.6.1.2.1.1.5.0";
const char* const kSysLocationOid = "1.3.6.1.2.1.1.6.0";
// The escape ends after FC because the l that follows is not a hexadecimal digit. A letter from a
// to f in that place would be taken into the escape.
const std::string kLatin1Name = "M\xFCller 1";                 // Latin-1
const std::string kCp1251Location = "\xD1\xEA\xEB\xE0\xE4";    // "Склад" in cp1251

// Gives two upper-case digits for each byte, so 0xFC becomes "FC". It serves both as the input for
// a set of type 'x' and as a readable form when two byte strings are compared.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    // The cast comes first because char may be signed: 0xFC would be negative, and the shift would
    // give an index before the table.
    hex += digits[static_cast<uint8_t>(c) >> 4];
    hex += digits[static_cast<uint8_t>(c) & 15];
  }
  return hex;
}

class TextTest : public WithSuiteLab<kTextLab, WindowTest> {
 protected:
  // Runs before each test and puts both texts on the device again, so a test may change them
  // without restoring them. The early return is needed because a skip or a fatal failure in the
  // base SetUp only leaves that function, and this one would carry on without a lab.
  void SetUp() override {
    WithSuiteLab::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!capture_.Unavailable().empty()) GTEST_SKIP() << capture_.Unavailable();
    ASSERT_TRUE(SnmpSetValue("127.0.0.91", kSysNameOid, 'x', Hex(kLatin1Name)));
    ASSERT_TRUE(SnmpSetValue("127.0.0.91", kSysLocationOid, 'x', Hex(kCp1251Location)));
  }
  // Returns the set requests seen on the wire to one address, in the order captured; other
  // requests and datagrams that do not decode are left out. The list covers the whole capture so
  // far, so callers note its size before an action and look only at what came after.
  std::vector<TSnmpMessage> SetsTo(const std::string& address) {
    std::vector<TSnmpMessage> sets;
    for (const auto& datagram : capture_.SentTo(address)) {
      TSnmpMessage message;
      if (message.DecodeMessage(datagram.Payload) && message.PDUType == qz::snmp::pduSetRequest)
        sets.push_back(message);
    }
    return sets;
  }
  UdpCapture capture_;
};

// Mounts a small file system over a folder, to be made read-only later.
class MountedFolder {
 public:
  // Mounting hides what the folder held, so files have to be written after this. Without the right
  // to mount, the object stays unmounted and the caller skips its test.
  explicit MountedFolder(const std::string& path) : path_(path) {
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=1m") == 0;
  }
  // The process first leaves the folder, because its working directory would otherwise be inside a
  // detached file system. MNT_DETACH takes the mount out of the tree even if something still has
  // it in use.
  ~MountedFolder() {
    if (!mounted_) return;
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);  // out of it, for what runs next
    ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  // MS_REMOUNT changes the flags of the mount that is already there, so the files in it stay and
  // only writing is refused from then on.
  bool MakeReadOnly() {
    return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace

// Follows the same bytes through the whole round: scan, list file, display, rename and write back.
// The name is shown as text decoded from Latin-1, but the file and the set requests must carry the
// device's own bytes, 0xFC included, and not a UTF-8 form of them.
TEST_F(TextTest, NamesStayBytesFromTheWireToTheFileAndBack) {
  // The test renames this device to "Store 2" in a lab that other tests share; the guard gives it
  // back its name on any way out.
  const LabValueGuard restore("127.0.0.92", kSysNameOid, 's', "Second unit");
  Start(SettingsFile("127.0.0.90", "127.0.0.93"), std::nullopt, true);
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  Control<QPushButton>("btScan")->click();
  ASSERT_TRUE(WaitUntil([&] { return Control<QPushButton>("btScan")->text() == "Scan" && Control<QLineEdit>("edScanIP")->text() == "Devices found: 2"; },
                        20000));
  // The firmware text in the list ends in a space before the CRLF, and the byte comparison depends
  // on it.
  const std::string firstRow = "127.0.0.91\t" + kLatin1Name + "\t" + kCp1251Location + "\tQZ120\tSNMP station vers. 1.06 \r\n";
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")),
            kListHeader + firstRow + "127.0.0.92\tSecond unit\tRoof\tQZ300\tSNMP station vers. 2.10 \r\n");
  EXPECT_EQ(Control<QComboBox>("cbSysName")->itemText(0), QString::fromUtf8("Müller 1"));

  // Renaming the other device rewrites its row only.
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsManage"));
  ASSERT_TRUE(WaitForWork("state Fill data"));
  Select(1);
  TypeText(Control<QLineEdit>("edSysName"), "Store 2");
  QTest::keyClick(Control<QLineEdit>("edSysName"), Qt::Key_Return);
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")),
            kListHeader + firstRow + "127.0.0.92\tStore 2\tRoof\tQZ300\tSNMP station vers. 2.10 \r\n");

  // Enter without a change writes the device's own bytes back.
  Select(0);
  EXPECT_EQ(Control<QLineEdit>("edSysName")->text(), QString::fromUtf8("Müller 1"));
  const size_t setsBefore = SetsTo("127.0.0.91").size();
  QTest::keyClick(Control<QLineEdit>("edSysName"), Qt::Key_Return);
  QTest::keyClick(Control<QLineEdit>("edSysLocation"), Qt::Key_Return);
  // Enter held down: its repeats write nothing more.
  for (int repeat = 0; repeat < 5; ++repeat) {
    // The last argument marks the event as an auto-repeat. QTest::keyClick would send fresh
    // presses, each of them a valid request to write.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
    QApplication::sendEvent(Control<QLineEdit>("edSysName"), &held);
  }
  const auto sets = SetsTo("127.0.0.91");
  // Exactly two more requests: one for the name and one for the location, with none from the five
  // repeats. It is an ASSERT because the lines below index into the list.
  ASSERT_EQ(sets.size(), setsBefore + 2);
  EXPECT_EQ(Hex(sets[setsBefore].VarBind(0).Value), Hex(kLatin1Name));
  EXPECT_EQ(Hex(sets[setsBefore + 1].VarBind(0).Value), Hex(kCp1251Location));
  EXPECT_EQ(SnmpGetText("127.0.0.92", kSysNameOid), "Store 2");
}

// The same bytes D1 EA EB E0 E4 read as "Ñêëàä" in Latin-1 and as "Склад" in Windows-1251.
// Choosing the code page must change only how they are shown and how typed letters are encoded,
// never the stored bytes.
TEST_F(TextTest, TheCodePageShowsAndTypesTheOperatorsLetters) {
  Start(SettingsFile("127.0.0.90", "127.0.0.93"),
        kListHeader + "127.0.0.91\t" + kLatin1Name + "\t" + kCp1251Location + "\tQZ120\tSNMP station vers. 1.06 \r\n", true);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  EXPECT_EQ(Control<QLineEdit>("edSysLocation")->text(), QString::fromUtf8("Ñêëàä"));
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  Control<QComboBox>("cbCodePage")->setCurrentIndex(1);
  // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
  // user, so the signal is sent by hand.
  emit Control<QComboBox>("cbCodePage")->activated(1);
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.conf")), "[Text]\r\nCodePage=Windows-1251\r\n");
  // The list box and the edit field are both decoded anew at once, without asking the device again
  // or restarting.
  EXPECT_EQ(Control<QComboBox>("cbSysLoc")->currentText(), QString::fromUtf8("Склад"));
  EXPECT_EQ(Control<QLineEdit>("edSysLocation")->text(), QString::fromUtf8("Склад"));

  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsManage"));
  ASSERT_TRUE(WaitForWork("state Fill data"));
  TypeText(Control<QLineEdit>("edSysLocation"), QString::fromUtf8("Склад 2"));
  QTest::keyClick(Control<QLineEdit>("edSysLocation"), Qt::Key_Return);
  // Typing "Склад 2" has to give one byte per letter, D1 EA EB E0 E4 20 32. The name in the same
  // row keeps its 0xFC, although that byte is a different letter in the new code page.
  const std::string typed = kCp1251Location + " 2";
  EXPECT_EQ(Hex(SetsTo("127.0.0.91").back().VarBind(0).Value), Hex(typed));
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")),
            kListHeader + "127.0.0.91\t" + kLatin1Name + "\t" + typed + "\tQZ120\tSNMP station vers. 1.06 \r\n");

  // The choice is kept for the next start.
  window_.reset();
  // No settings or list are passed this time, so the second window has to work from what the first
  // one left in the folder.
  Start(std::nullopt, std::nullopt, false);
  EXPECT_EQ(Control<QComboBox>("cbCodePage")->currentText(), "Windows-1251");
}

// The box can hold only part of the text, so writing its content back would shorten the name on
// the device. The program has to refuse the whole write and say how long the real text is, and the
// device must still hold all 3000 characters.
TEST_F(TextTest, ATextLongerThanTheBoxIsNeverWrittenBackCut) {
  // A name longer than the box holds (a box holds 32767 characters; the
  // agent's configuration takes 4096, so this box is made smaller).
  const std::string longName(3000, 'n');
  DeviceLab lab("[127.0.0.98]\ntype = QZ120\nfirmware = SNMP station vers. 1.06\nset 1.3.6.1.2.1.1.5.0 = \"" + longName +
                "\"\n");
  ASSERT_TRUE(lab.Started());
  Start(SettingsFile("127.0.0.90", "127.0.0.99"),
        kListHeader + "127.0.0.98\tlong\tHall\tQZ120\tSNMP station vers. 1.06 \r\n", true);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  // The limit is set before the row is selected again, so that the box is filled under it and
  // holds only the first 1000 characters.
  Control<QLineEdit>("edSysName")->setMaxLength(1000);
  Select(0);
  const size_t setsBefore = SetsTo("127.0.0.98").size();
  Control<QLineEdit>("edSysName")->end(false);
  // Backspace makes it a real edit, from 1000 characters to 999. The refusal therefore has to come
  // from the cut text and not from the absence of a change.
  QTest::keyClick(Control<QLineEdit>("edSysName"), Qt::Key_Backspace);
  QTest::keyClick(Control<QLineEdit>("edSysName"), Qt::Key_Return);
  EXPECT_EQ(SetsTo("127.0.0.98").size(), setsBefore);
  EXPECT_TRUE(Control<QLabel>("lbNotice")->text().startsWith("sysName not written: the device's text (3000 octets)"))
      << Control<QLabel>("lbNotice")->text().toStdString();
  EXPECT_EQ(SnmpGetText("127.0.0.98", kSysNameOid), longName);
}

// FF and E9 together are not valid UTF-8, so any passage through text in that encoding would alter
// them. The community must come out unchanged in every captured datagram and in the file, even
// after its box has had the focus and lost it.
TEST_F(TextTest, ACommunityOfAnyBytesGoesOutAsItIs) {
  const std::string community = "k\xFF\xE9lvor";
  std::string settings = SettingsFile("127.0.0.95", "127.0.0.95", "false", "30", "1");
  settings.replace(settings.find("kelvor"), 6, community);
  Start(settings, kListHeader + "127.0.0.95\tsilent\tnowhere\tQZ120\tSNMP station vers. 1.06 \r\n", true);
  ASSERT_TRUE(WaitForHalt());  // the silent device halts
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  Control<QLineEdit>("edReadComm")->setFocus();
  Control<QPushButton>("btScan")->setFocus();  // leaves the box without a change
  Control<QPushButton>("btScan")->click();
  ASSERT_TRUE(WaitUntil([&] { return Control<QPushButton>("btScan")->text() == "Scan"; }));
  const auto sent = capture_.SentTo("127.0.0.95");
  // The loop below would pass on an empty list, so the test first makes sure that something was
  // sent.
  ASSERT_GE(sent.size(), 2u);
  for (const auto& datagram : sent) {
    TSnmpMessage message;
    ASSERT_TRUE(message.DecodeMessage(datagram.Payload));
    EXPECT_EQ(Hex(message.Community), Hex(community));
  }
  // The first 40 bytes are exactly the first four lines: two addresses of 12 bytes with their
  // CRLF, "false" with 7, and the community with 7 bytes and its CRLF.
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.ini")).substr(0, 40), settings.substr(0, 40));
}

// The bounds hold both for values read from the file and for typed ones. The time-out of -1 rises
// to 1, a million retries fall to 10, and 2147483647 ms falls to 60000; the file gets the
// corrected numbers on the next save.
TEST_F(WindowTest, NumbersOutOfBoundsAreBroughtIntoThem) {
  Start(SettingsFile("127.0.0.1", "127.0.0.2", "false", "-1", "1000000", "false", "2147483647"));
  EXPECT_EQ(Control<QLineEdit>("edSNMPTimeOut")->text(), "1");
  EXPECT_EQ(Control<QSpinBox>("seRetryCount")->value(), 10);
  EXPECT_EQ(Control<QLineEdit>("edPingTimeOut")->text(), "60000");
  Control<QPushButton>("btSaveSettings")->click();
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.ini")),
            SettingsFile("127.0.0.1", "127.0.0.2", "false", "1", "10", "false", "60000"));
  Control<QLineEdit>("edSNMPTimeOut")->setFocus();
  TypeText(Control<QLineEdit>("edSNMPTimeOut"), "999999");
  // Leaving the field applies the bound: 999999 turns into 60000 in the box itself, so the
  // operator sees the value that was stored.
  Control<QPushButton>("btSaveSettings")->setFocus();
  EXPECT_EQ(Control<QLineEdit>("edSNMPTimeOut")->text(), "60000");
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.ini")),
            SettingsFile("127.0.0.1", "127.0.0.2", "false", "60000", "10", "false", "60000"));
}

// Ten million nines and an x form a line that is no number at all. Both the reading and the
// message must stay quick, and the message shows only the first 80 characters followed by an
// ellipsis.
TEST_F(WindowTest, AHugeSettingsLineIsShownShort) {
  QElapsedTimer clock;
  clock.start();
  Start(SettingsFile("127.0.0.1", "127.0.0.2", "false", std::string(10'000'000, '9') + "x"));
  ASSERT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); }));
  EXPECT_LT(clock.elapsed(), 5000);
  const QString text = messages_.Texts().first();
  EXPECT_TRUE(text.startsWith("'" + QString(80, '9') + QChar(0x2026) + "' is not a valid integer value"))
      << text.left(200).toStdString();
  EXPECT_EQ(Control<QLineEdit>("edSNMPTimeOut")->text(), "100");
}

// The device type from the list becomes part of a file name, so it must not be able to choose the
// folder. The first type climbs out with "..", the second has a zero byte inside; both must end in
// the "File not found" label that names a path below DeviceFiles.
TEST_F(WindowTest, DeviceTextNeverLeadsOutOfDeviceFiles) {
  if (const std::string why = SnmpPeersUnavailable(); !why.empty()) GTEST_SKIP() << why;
  DeviceLab lab("[127.0.0.96]\ntype = QZ300\nfirmware = SNMP station vers. 2.10\n");
  ASSERT_TRUE(lab.Started());
  // A description file the traversal would reach.
  std::filesystem::create_directories(WorkingFile("outside/x"));
  // The copy is a real description, so following the path would succeed and build lamps on the
  // panel. The empty DynLeds below therefore shows that it was not read.
  std::filesystem::copy(std::string(QZ_SOURCE_DIR) + "/DeviceFiles/QZ300.par", WorkingFile("outside/x/QZ300.par"));
  bool firstStart = true;
  // The length 7 is given because a string built from the literal alone would end at the zero
  // byte: five characters of QZ300, the zero and the x.
  for (const std::string& type : {std::string("../outside/x/QZ300"), std::string("QZ300\0x", 7)}) {
    Start(SettingsFile("127.0.0.90", "127.0.0.99"),
          kListHeader + "127.0.0.96\tunit\there\t" + type + "\tSNMP station vers. 2.10 \r\n", firstStart);
    firstStart = false;
    ASSERT_TRUE(WaitForWork("state Fill data"));
    EXPECT_TRUE(Seam().Panel().DynLeds().empty());
    const auto labels = Control<QGroupBox>("gbControl")->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels[0]->text().startsWith("File not found -  " + WholePath("DeviceFiles") + "/")) << labels[0]->text().toStdString();
    EXPECT_FALSE(labels[0]->text().contains("..")) << labels[0]->text().toStdString();
    // The type is kept in memory exactly as it was listed; only its use as a file name is
    // restricted.
    EXPECT_EQ(Seam().Devices().Devices().At(0)->DeviceType, type);
    window_.reset();
  }
}

TEST_F(WindowTest, AnUnreadableDeviceListSaysSo) {
  // A folder under the list's name makes reading fail with a definite system error, even for root,
  // which file permissions would not do.
  std::filesystem::create_directory(WorkingFile("QZdevices.cfg"));
  Start(SettingsFile("127.0.0.1", "127.0.0.2"));
  ASSERT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); }));
  EXPECT_EQ(messages_.Texts().first(), "The device list " + WholePath("QZdevices.cfg") + " cannot be read: Is a directory.");
  EXPECT_TRUE(WaitForStatus("state Idle"));
}

// The settings and the list are both blocked, and both must be reported, the settings first.
// Start-up still has to reach the idle state.
TEST_F(WindowTest, AFifoInPlaceOfAFileIsNamedNotWaitedFor) {
  // Nothing ever writes to these FIFOs: a start that opened one to read
  // would wait for ever.
  for (const char* name : {"QZdevices.cfg", "QZexplorer.conf"}) ASSERT_EQ(mkfifo(WorkingFile(name).c_str(), 0600), 0);
  Start(SettingsFile("127.0.0.1", "127.0.0.2"));
  ASSERT_TRUE(WaitUntil([&] { return messages_.Texts().size() >= 2; }));
  EXPECT_EQ(messages_.Texts(),
            (QStringList{"The settings " + WholePath("QZexplorer.conf") +
                             " cannot be read: Is a FIFO, not a file. The program uses its defaults.",
                         "The device list " + WholePath("QZdevices.cfg") + " cannot be read: Is a FIFO, not a file."}));
  EXPECT_TRUE(WaitForStatus("state Idle"));
  // File > Restore: a FIFO as the previous list is named too.
  ASSERT_EQ(mkfifo(WorkingFile("QZdevices.prev").c_str(), 0600), 0);
  // Without this, the first message would still be one from start-up.
  messages_.Clear();
  window_->findChild<QAction*>("itmRestore")->trigger();
  ASSERT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); }));
  EXPECT_EQ(messages_.Texts().first(), "The previous device list " + WholePath("QZdevices.prev") + " cannot be read: Is a FIFO, not a file.");
}

// The header counts as a line, so 65536 lines read leave 65535 devices, which is the kMaxLines - 1
// checked at the end. The list has ten device lines more than the limit.
TEST_F(WindowTest, AListOfTooManyLinesIsReadInPartAndSaysSo) {
  std::string list = kListHeader;
  // Each line a device of its own (an address listed again is one device),
  // all on loopback: the window reads the first one.
  for (size_t i = 0; i < qz::app::kMaxLines + 10; ++i)
    list += "127." + std::to_string(1 + (i >> 16)) + "." + std::to_string((i >> 8) & 255) + "." +
            std::to_string(i & 255) + "\tunit\there\tQZ120\tx\r\n";
  Start(SettingsFile("127.0.0.1", "127.0.0.2"), list);
  ASSERT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); }));
  EXPECT_EQ(messages_.Texts().first(), "The device list " + WholePath("QZdevices.cfg") +
                                              " holds more than 65536 lines: only the first 65536 are read.");
  EXPECT_EQ(Control<QComboBox>("cbAdrIP")->count(), static_cast<int>(qz::app::kMaxLines) - 1);
}

// A file ending in .new is an unfinished write from an earlier run. It is deleted and not taken
// over, since its content may be cut short.
TEST_F(WindowTest, LeftoverTemporaryFilesAreRemovedAtStart) {
  WriteFileBytes(WorkingFile("QZdevices.cfg.new"), "half a list");
  WriteFileBytes(WorkingFile("QZexplorer.ini.new"), "half");
  Start(SettingsFile("127.0.0.1", "127.0.0.2"));
  EXPECT_FALSE(std::filesystem::exists(WorkingFile("QZdevices.cfg.new")));
  EXPECT_FALSE(std::filesystem::exists(WorkingFile("QZexplorer.ini.new")));
}

// The order of the steps matters: mount, enter, write the files, start the window, and only then
// refuse writing. The message must give the system's reason, and the list on disk must match byte
// for byte what it was before the rename.
TEST_F(WindowTest, ARenameInAReadOnlyFolderSaysWhyAndKeepsTheFile) {
  if (const std::string why = SnmpPeersUnavailable(); !why.empty()) GTEST_SKIP() << why;
  DeviceLab lab("[127.0.0.97]\ntype = QZ120\nfirmware = SNMP station vers. 1.06\nname = Ninety-seven\n");
  ASSERT_TRUE(lab.Started());
  MountedFolder folder(dir_.Path());
  if (!folder.Mounted()) GTEST_SKIP() << "cannot mount a file system here";
  // The working directory still refers to the folder beneath the mount. Entering the path again
  // makes relative names lead to the mounted one.
  std::filesystem::current_path(dir_.Path());  // into the mounted one
  const std::string list = kListHeader + "127.0.0.97\tNinety-seven\tlab\tQZ120\tSNMP station vers. 1.06 \r\n";
  // A file system with a file open for writing cannot become read-only: no history here.
  WriteFileBytes(WorkingFile("QZexplorer.conf"), "[History]\r\nDatabase = off\r\n");
  Start(SettingsFile("127.0.0.90", "127.0.0.99"), list, true);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  // Done only after the device's data is in, so that start-up can write what it needs and the
  // rename is the first write to be refused.
  ASSERT_TRUE(folder.MakeReadOnly());
  TypeText(Control<QLineEdit>("edSysName"), "Renamed");
  QTest::keyClick(Control<QLineEdit>("edSysName"), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); }));
  EXPECT_EQ(messages_.Texts().first(),
            "The device list could not be written to " + WholePath("QZdevices.cfg") +
                ": Read-only file system. The file is kept as it was.");
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")), list);
  // The window belongs to the fixture and would outlive the local mount object, so it is closed
  // here, before the folder is unmounted beneath it.
  window_.reset();
}
