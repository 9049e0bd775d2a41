// Finding and listing devices, the system group and the identity check,
// against emulated devices of the device lab.
#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <chrono>

#include "ip_edit.h"
#include "window_fixture.h"

using namespace qz::test;
using qz::app::wsFillData;
using qz::app::wsHalted;
using qz::app::wsIdle;

namespace {

// Handed to WithSuiteLab by name as a template argument, so it has to be a function and not a
// string built in place.
std::string Lab() { return ScanLab("127.0.0.1"); }

// The rows stand in address order and keep the blank before each line end, because the tests
// compare the written list file with these texts byte for byte.
const std::string kScanResult = kListHeader +
                                "127.0.0.11\tRack 3 station\tHall B\tQZ120exp\tSNMP station vers. 1.05 \r\n"
                                "127.0.0.13\tRoof relay\tTower 2\tQZ120\tSNMP station vers. 1.06 \r\n"
                                "127.0.0.15\tMain distribution\tHall A\tQZ300\tSNMP station vers. 2.10 \r\n";

// What a scan of the lab finds: the stations, and the unit in its boot loader.
const std::string kScanFound = kScanResult + "127.0.0.19\tService mode\tlab\tQZ120\tBootloader 0.9 \r\n";

// One row at .9, just below the ranges that start at .10, so those scans do not ask this address
// and must leave its row alone. Tests append further rows to it.
const std::string kOldList = kListHeader + "127.0.0.9\told\trow\tQZ120\tx\r\n";

// Returns the rows in the order shown, so a comparison fails on a missing, extra or misplaced row
// alike.
QStringList Items(const QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

class ScanTest : public WithSuiteLab<Lab, WindowTest> {
 protected:
  // The scan over, and the panel's pass after it: idle, or halted at a device that does not answer.
  bool WaitForScanEnd() {
    // The button reads "Stop" while a scan runs, so its text marks the end of the scan and the
    // state marks the end of the panel's pass. Call this only after the scan has begun: an idle
    // window that has not scanned yet meets both conditions at once.
    return WaitUntil(
        [&] {
          const auto state = Seam().Work().State();
          return Control<QPushButton>("btScan")->text() == "Scan" && (state == wsIdle || state == wsHalted);
        },
        30000);
  }
};

}  // namespace

// One scan meets each kind of row: .9 is listed but outside the range, .29 is listed and asked but
// silent, and the four lab addresses are new. The merged list must hold all six, in address order.
TEST_F(ScanTest, ScanListsTheMakersStationsAndWritesTheFile) {
  // The old list names a silent loopback address outside the range, whose
  // identity check halts, and a station in the range that does not answer.
  const std::string oldList = kOldList + "127.0.0.29\tsilent\tcellar\tQZ120\tx\r\n";
  Start(SettingsFile("127.0.0.10", "127.0.0.30"), oldList);
  // The check of the device selected at start, .9, is over before the scan is clicked, so this
  // halt belongs to the start and not to the scan.
  ASSERT_TRUE(WaitForHalt());
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  // Starts false, so the check after the scan also fails when the "Asked " text was never seen and
  // the second lambda never ran.
  bool lockedWhileScanning = false;
  // Set up before the click, because the moment it looks for comes while WaitForScanEnd is
  // waiting.
  WhenDuringWork duringScan([&] { return Control<QLineEdit>("edScanIP")->text().startsWith("Asked "); },
                            [&] {
                              // The range and the device list are locked during the scan, but the
                              // scan button must stay enabled: it is the Stop button now.
                              lockedWhileScanning = !Control<TIPEdit>("edStartIP")->Enabled() && !Control<QComboBox>("cbAdrIP")->isEnabled() &&
                                                    Control<QPushButton>("btScan")->isEnabled() &&
                                                    Control<QStatusBar>("sbState")->currentMessage() == "state Scan";
                            });
  Control<QPushButton>("btScan")->click();
  EXPECT_EQ(Control<QPushButton>("btScan")->text(), "Stop");
  ASSERT_TRUE(WaitForScanEnd());
  EXPECT_TRUE(lockedWhileScanning);
  // What it found is added; what it did not ask, and the station it asked
  // and did not find, stay listed.
  EXPECT_EQ(Items(Control<QComboBox>("cbAdrIP")),
            QStringList({"127.0.0.9", "127.0.0.11", "127.0.0.13", "127.0.0.15", "127.0.0.19", "127.0.0.29"}));
  // Names and locations in their own order; each list picks the same device.
  EXPECT_EQ(Items(Control<QComboBox>("cbSysName")),
            QStringList({"Main distribution", "old", "Rack 3 station", "Roof relay", "Service mode", "silent"}));
  // The order ignores case: "cellar" comes before "Hall A" and "lab" before "Tower 2", where a
  // plain byte order would put the capitals first.
  EXPECT_EQ(Items(Control<QComboBox>("cbSysLoc")), QStringList({"cellar", "Hall A", "Hall B", "lab", "row", "Tower 2"}));
  std::vector<std::string> types;
  for (const qz::app::DeviceRow& row : Seam().Devices().Devices().Rows()) types.push_back(row.DeviceType);
  EXPECT_EQ(types, (std::vector<std::string>{"QZ120", "QZ120exp", "QZ120", "QZ300", "QZ120", "QZ120"}));
  // The file is in address order too: .9, the four found, then .29. Cutting the header off
  // kScanFound leaves one header, the one kOldList begins with.
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")),
            kOldList + kScanFound.substr(kListHeader.size()) + "127.0.0.29\tsilent\tcellar\tQZ120\tx\r\n");
  // Of the listed addresses only .29 was asked without an answer, so it is the only entry. The row
  // at .9 was not asked and gets none, nor do silent addresses that were never listed.
  const auto marks = qz::app::ReadRememberedCommunities(nullptr, WorkingFile("QZnotfound.cfg").c_str());
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks.begin()->first, "127.0.0.29");
  // This counts the stations that answered, not the rows: 4 found, plus .9 and .29 kept, make the
  // 6 rows checked next.
  EXPECT_EQ(Control<QLineEdit>("edScanIP")->text(), "Devices found: 4");
  EXPECT_EQ(Seam().Devices().Devices().Count(), 6);
  EXPECT_EQ(Control<QProgressBar>("pbScan")->value(), 0);
  EXPECT_TRUE(Control<TIPEdit>("edStartIP")->Enabled());
  // The device chosen stays chosen, and is shown.
  EXPECT_EQ(Seam().Devices().SelectedAddress(), "127.0.0.9");
  EXPECT_EQ(Control<QComboBox>("cbSysLoc")->currentText(), "row");
  // The test had moved to tsSettings before the scan, so the window itself has gone back to
  // tsManage.
  EXPECT_EQ(Control<QTabWidget>("PageControl")->currentWidget(), Control<QWidget>("tsManage"));
  EXPECT_FALSE(Control<QLabel>("lbFirstStart")->isVisible());
  // The list it replaced is kept, and what changed is said.
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.prev")), oldList);
  // WaitForScanEnd looks only at the button and the state, so the message needs a wait of its own.
  ASSERT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); }));
  EXPECT_EQ(messages_.Texts(), QStringList{"The scan found these changes against the previous list:"});
  // The device at .9 is still selected and still silent, so the pass after the scan ends in a
  // halt. That has to be over before another device is picked.
  ASSERT_TRUE(WaitForHalt());
  auto* addresses = Control<QComboBox>("cbAdrIP");
  // Setting the index in code does not emit activated, which Qt keeps for a choice by the user, so
  // the test emits it. Index 1 of the six addresses is 127.0.0.11.
  addresses->setCurrentIndex(1);
  emit addresses->activated(1);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  EXPECT_EQ(Control<QLineEdit>("edSysName")->text(), "Rack 3 station");
  // The unit in its boot loader says so when picked.
  messages_.Clear();
  addresses->setCurrentIndex(4);
  emit addresses->activated(4);
  ASSERT_TRUE(WaitForHalt());
  ExpectHaltSaid("Device at 127.0.0.19 runs \"Bootloader 0.9\", not its station firmware: it cannot be managed until it does");
}

// Compares 200 rows with an empty list, so each row counts as missing and gives one line: 200
// changes, 200 text blocks.
TEST_F(WindowTest, TheChangesOfAWholeRangeScrollInTheirBox) {
  Start(SettingsFile("127.0.0.1", "127.0.0.1"));
  std::vector<qz::app::DeviceRow> before;
  for (int i = 1; i <= 200; ++i) before.push_back({"10.0.0." + std::to_string(i), "unit", "hall", "QZ120", "x"});
  // Shown and looked at before the catcher answers it: no event is handled in between.
  Seam().ShowScanSummary(before, {});
  auto* box = window_->findChild<QMessageBox*>("scanSummary");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->informativeText(), "200 changes");
  auto* lines = box->findChild<QPlainTextEdit*>("scanChanges");
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->document()->blockCount(), 200);
  EXPECT_TRUE(lines->toPlainText().startsWith("Missing: 10.0.0.1 "));
  // However many lines, the box stays within a small screen.
  EXPECT_LT(box->sizeHint().height(), 600);
}

TEST_F(ScanTest, StopEndsTheScanAtOnceAndKeepsWhatWasFound) {
  // Four /24s of silent addresses after the lab, asked with a time-out far
  // longer than a stop may take.
  Start(SettingsFile("127.0.0.10", "127.0.3.254", "false", "5000", "2"));
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  std::chrono::steady_clock::time_point stoppedAt;
  // Stops only when all four lab stations are found, so the expected list does not depend on how
  // far the scan had come. The rest of the range is silent.
  WhenDuringWork stop([&] { return Control<QLineEdit>("edScanIP")->text().endsWith("found 4"); },
                      [&] {
                        // Taken before the click, so the time spent in the click's own handler
                        // counts towards the limit.
                        stoppedAt = std::chrono::steady_clock::now();
                        Control<QPushButton>("btScan")->click();
                      });
  Control<QPushButton>("btScan")->click();
  ASSERT_TRUE(WaitForScanEnd());
  // Guards the time check below: had the second lambda not run, stoppedAt would still be the
  // clock's epoch and the difference would mean nothing.
  EXPECT_TRUE(stop.Done());
  EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, qz::test::kBlockingWait);
  EXPECT_EQ(Items(Control<QComboBox>("cbAdrIP")), QStringList({"127.0.0.11", "127.0.0.13", "127.0.0.15", "127.0.0.19"}));
  EXPECT_EQ(Control<QLineEdit>("edScanIP")->text(), "Devices found: 4");
  // A stopped scan still writes its file. The test started without a list, so the file holds the
  // header and the four found rows and nothing else.
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")), kScanFound);
}

TEST_F(ScanTest, TheWindowAnswersDuringAScan) {
  // The range lies beyond the lab's 127.0.0.x addresses, so the scan spends its time waiting for
  // answers that do not come.
  Start(SettingsFile("127.0.1.0", "127.0.1.254", "false", "5000", "2"));
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  Control<QPushButton>("btScan")->click();
  // The watch may start only when the scan is really asking, or it would measure an idle window.
  ASSERT_TRUE(WaitUntil([&] { return Control<QLineEdit>("edScanIP")->text().startsWith("Asked "); }));
  // A timer of the window keeps firing while the silent range is asked: the
  // scan's waits are not the window's (the benchmark prints how closely).
  const TimerGapWatch watch;
  // qWait keeps the event loop running, so the timers can fire. A plain sleep would block the
  // window itself and spoil the measurement.
  QTest::qWait(2000);
  EXPECT_LT(watch.Longest(), qz::test::kBlockingWait);
  // The button is "Stop" now. Ending the scan here spares the test the time-outs of the remaining
  // addresses.
  Control<QPushButton>("btScan")->click();
  ASSERT_TRUE(WaitForScanEnd());
}

// Follows the list and its previous copy through a scan, a refused restore and an accepted one.
// The scan adds a single row, so the two files differ by exactly that row.
TEST_F(ScanTest, RestoreBringsThePreviousListBack) {
  Start(SettingsFile("127.0.0.11", "127.0.0.11", "false", "50", "1"), kOldList);
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  Control<QPushButton>("btScan")->click();  // adds the station at .11
  ASSERT_TRUE(WaitForScanEnd());
  const std::string scanned = kOldList + "127.0.0.11\tRack 3 station\tHall B\tQZ120exp\tSNMP station vers. 1.05 \r\n";
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")), scanned);
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.prev")), kOldList);
  // The message about the scan's changes is waited for and cleared first, so that the texts
  // checked next hold only the restore question.
  ASSERT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); }));
  messages_.Clear();
  // Asked first: a No changes nothing.
  window_->findChild<QAction*>("itmRestore")->trigger();
  EXPECT_EQ(messages_.Texts(), QStringList{"Replace the device list (2 devices) with the previous one (1 device)? "
                                           "The list shown now becomes the previous one, so this can be taken back."});
  EXPECT_EQ(Control<QComboBox>("cbAdrIP")->count(), 2);
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.prev")), kOldList);
  messages_.Clear();
  // The answer must be set before the trigger, because the question is asked and answered while
  // trigger() is still running.
  messages_.AnswerWith(QMessageBox::Yes);
  window_->findChild<QAction*>("itmRestore")->trigger();
  // The question comes first in the texts and the report after it, hence last().
  EXPECT_EQ(messages_.Texts().last(), "Restored the previous device list: 1 device.");
  EXPECT_EQ(Control<QLineEdit>("edScanIP")->text(), "Devices found: 1");
  EXPECT_EQ(Items(Control<QComboBox>("cbAdrIP")), QStringList({"127.0.0.9"}));
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")), kOldList);
  // The two files have changed places: the list that was replaced is now the previous one, so a
  // second restore would bring the station at .11 back.
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.prev")), scanned);
  EXPECT_EQ(Seam().Devices().SelectedAddress(), "127.0.0.9");
}

TEST_F(ScanTest, ExitDuringAScanEndsItAndKeepsTheFile) {
  const std::string list = kOldList;
  Start(SettingsFile("127.0.0.10", "127.0.0.30"), list);
  ASSERT_TRUE(WaitForHalt());
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  // Triggers the exit from inside the running scan, once its first progress text shows.
  WhenDuringWork exit([&] { return Control<QLineEdit>("edScanIP")->text().startsWith("Asked "); },
                      [&] { window_->findChild<QAction*>("itmExit")->trigger(); });
  Control<QPushButton>("btScan")->click();
  // The clock starts at the scan and not at the exit, so the two seconds also cover the time until
  // the first "Asked " text.
  const auto start = std::chrono::steady_clock::now();
  // Both parts are needed: Done() tells that the exit was triggered, wsIdle that the scan's work
  // has ended after it.
  ASSERT_TRUE(WaitUntil([&] { return exit.Done() && Seam().Work().State() == wsIdle; }, 20000));
  // The addresses after the one in hand are not asked one by one.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Unlike Stop, which keeps what was found, an exit during the scan leaves the file as it was
  // before.
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")), list);
  // The test destroys the window itself, right after the exit that broke off the scan. Nothing
  // below may use it.
  window_.reset();
}

// The range is reversed, from .30 down to .10. The listed station at .11 lies between the two
// ends, yet it must be neither asked nor dropped.
TEST_F(ScanTest, StopBelowStartKeepsTheListAndTheFile) {
  const std::string list = kListHeader + "127.0.0.11\tRack 3 station\tHall B\tQZ120exp\tSNMP station vers. 1.05 \r\n";
  Start(SettingsFile("127.0.0.30", "127.0.0.10"), list);
  ASSERT_TRUE(WaitForStatus("state Idle"));
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  Control<QPushButton>("btScan")->click();
  ASSERT_TRUE(WaitForScanEnd());
  ASSERT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); }));
  EXPECT_TRUE(messages_.Texts().last().contains("Nothing was scanned"));
  EXPECT_EQ(Items(Control<QComboBox>("cbAdrIP")), QStringList({"127.0.0.11"}));
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")), list);
  // The list is locked while a scan runs, so a scan that ends before asking anything must still
  // leave it enabled.
  EXPECT_TRUE(Control<QComboBox>("cbAdrIP")->isEnabled());
}

TEST_F(ScanTest, ScanOnStartupAddsToTheDeviceList) {
  // A station down at start is not forgotten: the scan at start keeps it as any scan does.
  const std::string down = "127.0.0.14\tdown\there\tQZ120\tx\r\n";
  // The "true" turns on the scan at start. The range holds .13, which answers, and .14, which is
  // listed but silent, while .9 stays outside.
  Start(SettingsFile("127.0.0.13", "127.0.0.14", "true"), kOldList + down);
  // Nothing was clicked: the scan is already running when Start returns, and the window shows the
  // settings page.
  EXPECT_EQ(Control<QPushButton>("btScan")->text(), "Stop");
  EXPECT_EQ(Control<QTabWidget>("PageControl")->currentWidget(), Control<QWidget>("tsSettings"));
  ASSERT_TRUE(WaitForScanEnd());
  EXPECT_EQ(Items(Control<QComboBox>("cbAdrIP")), QStringList({"127.0.0.9", "127.0.0.13", "127.0.0.14"}));
  // The new row goes between the two old ones, in address order, and the old rows keep their
  // texts.
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")),
            kOldList + "127.0.0.13\tRoof relay\tTower 2\tQZ120\tSNMP station vers. 1.06 \r\n" + down);
  // The tab after the address makes this match the whole address field and not the beginning of a
  // longer one.
  EXPECT_NE(ReadFileBytes(WorkingFile("QZnotfound.cfg")).find("127.0.0.14\t"), std::string::npos);
}

TEST_F(ScanTest, PickingARowSelectsItEverywhere) {
  Start(SettingsFile("127.0.0.10", "127.0.0.30"), kScanResult);
  ASSERT_TRUE(WaitUntil([&] { return Control<QLineEdit>("edSysName")->text() == "Rack 3 station"; }, 10000));
  auto* names = Control<QComboBox>("cbSysName");
  names->setFocus();
  // A plain combo box would jump to "Main distribution" on these letters, and so pick a device by
  // accident.
  QTest::keyClicks(names, "Ma");  // typing picks nothing
  EXPECT_EQ(names->currentText(), "Rack 3 station");
  // The names are sorted as Main distribution, Rack 3 station, Roof relay, so one step down from
  // the second is the third.
  QTest::keyClick(names, Qt::Key_Down);
  EXPECT_EQ(names->currentText(), "Roof relay");
  EXPECT_EQ(Control<QComboBox>("cbAdrIP")->currentText(), "127.0.0.13");
  EXPECT_EQ(Control<QComboBox>("cbSysLoc")->currentText(), "Tower 2");
  EXPECT_EQ(Seam().Devices().SelectedAddress(), "127.0.0.13");
  EXPECT_EQ(Control<TIPEdit>("edTelnetIP")->Text(), "127.0.0.13");
  // Read without a wait: the pick has started the fill of .13, and it is still running when the
  // next key comes.
  EXPECT_EQ(Seam().Work().State(), wsFillData);
  Control<QComboBox>("cbSysLoc")->setFocus();
  // Home goes to the first location, "Hall A", which is the device at .15. This second pick comes
  // while the fill of .13 is under way.
  QTest::keyClick(Control<QComboBox>("cbSysLoc"), Qt::Key_Home);
  EXPECT_EQ(Control<QComboBox>("cbSysLoc")->currentText(), "Hall A");
  EXPECT_EQ(names->currentText(), "Main distribution");
  EXPECT_EQ(Seam().Devices().SelectedAddress(), "127.0.0.15");
  // The fill of the device picked last is the one that runs.
  ASSERT_TRUE(WaitUntil([&] { return Control<QLineEdit>("edSysName")->text() == "Main distribution"; }, 10000));
  EXPECT_EQ(Control<QLineEdit>("edDevType")->text(), "QZ300");
}

TEST_F(ScanTest, TheFinderPicksADeviceByAnyOfItsTexts) {
  Start(SettingsFile("127.0.0.10", "127.0.0.30"), kScanResult);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  auto* find = Control<QLineEdit>("edFindDevice");
  find->setFocus();
  // Lower case and from the middle of the text: the finder has to match "Tower 2" at the end of
  // the entry, whatever the case.
  QTest::keyClicks(find, "tower");
  QAbstractItemView* offered = find->completer()->popup();
  ASSERT_TRUE(WaitUntil([&] { return offered->isVisible(); }));
  // Exactly one match is required, because the next steps take the first offered row without
  // looking at it.
  ASSERT_EQ(find->completer()->completionCount(), 1);
  EXPECT_EQ(find->completer()->currentCompletion(), "127.0.0.13  Roof relay  Tower 2");
  // The index must come from the completion model, which holds only the matching rows. Row 0 of
  // the full list would be another device.
  offered->setCurrentIndex(find->completer()->completionModel()->index(0, 0));
  // The key goes to the popup and not to the line edit, as the popup takes the keys while it is
  // open.
  QTest::keyClick(offered, Qt::Key_Return);
  EXPECT_EQ(Seam().Devices().SelectedAddress(), "127.0.0.13");
  EXPECT_EQ(Control<QComboBox>("cbSysName")->currentText(), "Roof relay");
  ASSERT_TRUE(WaitForWork("state Fill data"));
  EXPECT_EQ(Control<QLineEdit>("edSysName")->text(), "Roof relay");
  EXPECT_EQ(find->text(), "");
}

TEST_F(ScanTest, RepeatedLocationsSayWhichDeviceEachIsAndTheListFollowsTheDevice) {
  // The file lists .15 before .11 and .13, and two of the rows share "Hall A". The window sorts by
  // address and adds the address to the repeated location only, so "Tower 2" stays plain.
  Start(SettingsFile("127.0.0.10", "127.0.0.30"),
        kListHeader + "127.0.0.15\tMain distribution\tHall A\tQZ300\tSNMP station vers. 2.10 \r\n"
                      "127.0.0.11\tRack 3 station\tHall A\tQZ120exp\tSNMP station vers. 1.05 \r\n"
                      "127.0.0.13\tRoof relay\tTower 2\tQZ120\tSNMP station vers. 1.06 \r\n");
  EXPECT_EQ(Items(Control<QComboBox>("cbAdrIP")), QStringList({"127.0.0.11", "127.0.0.13", "127.0.0.15"}));
  EXPECT_EQ(Items(Control<QComboBox>("cbSysLoc")),
            QStringList({QString("Hall A \u2014 127.0.0.11"), QString("Hall A \u2014 127.0.0.15"), "Tower 2"}));
  // The device at 127.0.0.11 is in Hall B now: its fill brings the list and
  // its file up to date.
  ASSERT_TRUE(WaitForWork("state Fill data"));
  // With .11 moved to "Hall B" no location occurs twice, so "Hall A" loses its added address
  // again.
  EXPECT_EQ(Items(Control<QComboBox>("cbSysLoc")), QStringList({"Hall A", "Hall B", "Tower 2"}));
  const auto rows = qz::app::ParseDeviceList(ReadFileBytes(WorkingFile("QZdevices.cfg")));
  ASSERT_EQ(rows.size(), 3u);
  // The first row is now .11, where the file given at start began with .15: the rewritten file is
  // in address order.
  EXPECT_EQ(rows[0].Address, "127.0.0.11");
  EXPECT_EQ(rows[0].SysLocation, "Hall B");
}

// The type check is not the same both ways: stored QZ120 but reported QZ120exp halts, while stored
// QZ120exp but reported QZ120 passes, as the last part shows.
TEST_F(ScanTest, IdentityCheckHaltsOnAChangedType) {
  const std::pair<const char*, const char*> cases[] = {
      {"QZ120", "Device type at 127.0.0.11 changed. Please rescan"},  // the device reports QZ120exp
      {"QZ300", "Device type at 127.0.0.11 changed. Please rescan"}};
  for (const auto& [stored, message] : cases) {
    messages_.Clear();
    // Each round starts the window anew with its own list. The messages are cleared before it, so
    // a text from the round before cannot count.
    Start(SettingsFile("127.0.0.10", "127.0.0.30"),
          kListHeader + "127.0.0.11\tRack 3 station\tHall B\t" + stored + "\tSNMP station vers. 1.05 \r\n");
    ASSERT_TRUE(WaitForStatus("state Halted", 10000));
    ExpectHaltSaid(message);
    // The panel shows the type the device reports and not the stored one, even though the check
    // has halted.
    EXPECT_EQ(Control<QLineEdit>("edDevType")->text(), "QZ120exp");
    EXPECT_EQ(Control<QLineEdit>("edLANIfc")->text(), "SNMP station vers. 1.05 ");
  }
  // Stored as QZ120exp, reported as QZ120: the same device.
  messages_.Clear();
  Start(SettingsFile("127.0.0.10", "127.0.0.30"),
        kListHeader + "127.0.0.13\tRoof relay\tTower 2\tQZ120exp\tSNMP station vers. 1.06 \r\n");
  ASSERT_TRUE(WaitUntil([&] { return Control<QLineEdit>("edSysName")->text() == "Roof relay"; }, 10000));
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

// Tests that stop a device run on a lab of their own.
class StoppedDeviceTest : public WindowTest {
 protected:
  // Runs before each test, so a device that one test renames or stops is fresh for the next.
  void SetUp() override {
    // A skip here ends SetUp with lab_ still null. That does no harm, since GoogleTest does not
    // run the test body after it.
    if (const std::string why = SnmpPeersUnavailable(); !why.empty()) GTEST_SKIP() << why;
    lab_ = std::make_unique<DeviceLab>(R"(
[127.0.0.41]
type = QZ120
firmware = SNMP station vers. 1.06
name = Unit 41
location = Bay 1
contact = nobody
)");
    ASSERT_TRUE(lab_->Started());
  }
  std::unique_ptr<DeviceLab> lab_;
  // Must agree with the lab text above in name, location, type and firmware. Otherwise the fill or
  // the identity check would change the list or halt before a test has done anything.
  const std::string list_ = kListHeader + "127.0.0.41\tUnit 41\tBay 1\tQZ120\tSNMP station vers. 1.06 \r\n";
};

TEST_F(StoppedDeviceTest, RenameReachesDeviceListAndFile) {
  Start(SettingsFile("127.0.0.40", "127.0.0.42"), list_);
  // Typing waits for the fill, which would otherwise put the device's old name over the typed
  // text.
  ASSERT_TRUE(WaitUntil([&] { return Control<QLineEdit>("edSysName")->text() == "Unit 41"; }, 10000));
  Control<QLineEdit>("edSysName")->setFocus();
  TypeText(Control<QLineEdit>("edSysName"), "Unit forty-one");
  QTest::keyClick(Control<QLineEdit>("edSysName"), Qt::Key_Return);
  // Asks the device directly over SNMP, so the check does not rely on what the window shows. The
  // write is complete when the key press returns.
  EXPECT_EQ(SnmpGetText("127.0.0.41", "1.3.6.1.2.1.1.5.0"), "Unit forty-one");
  EXPECT_EQ(Control<QComboBox>("cbSysName")->currentText(), "Unit forty-one");
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")),
            kListHeader + "127.0.0.41\tUnit forty-one\tBay 1\tQZ120\tSNMP station vers. 1.06 \r\n");
  // A tab separates the fields of the list file, so a tab inside a location would shift the
  // columns. The device gets "Bay\t2" as typed, while the file gets "Bay 2".
  TypeText(Control<QLineEdit>("edSysLocation"), "Bay\t2");
  QTest::keyClick(Control<QLineEdit>("edSysLocation"), Qt::Key_Return);
  EXPECT_EQ(SnmpGetText("127.0.0.41", "1.3.6.1.2.1.1.6.0"), "Bay\t2");
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")),
            kListHeader + "127.0.0.41\tUnit forty-one\tBay 2\tQZ120\tSNMP station vers. 1.06 \r\n");
}

TEST_F(StoppedDeviceTest, TextTypedButNotSentLooksUnsentAndIsNeverDroppedSilently) {
  Start(SettingsFile("127.0.0.40", "127.0.0.42"), list_);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  ASSERT_EQ(Control<QLineEdit>("edSysName")->text(), "Unit 41");
  auto* name = Control<QLineEdit>("edSysName");
  name->setFocus();
  // Puts the cursor at the end without selecting, so the keys add to "Unit 41" and do not replace
  // it.
  name->end(false);
  QTest::keyClicks(name, " B");
  EXPECT_EQ(name->toolTip(), "Not sent: Enter writes to the device");
  EXPECT_FALSE(name->styleSheet().isEmpty());
  // Typed back to the device's text: nothing is unsent.
  QTest::keyClick(name, Qt::Key_Backspace);
  // Two backspaces take off the two characters of " B". The mark goes because the text equals the
  // device's again, although the box was edited.
  QTest::keyClick(name, Qt::Key_Backspace);
  EXPECT_EQ(name->toolTip(), "");
  QTest::keyClicks(name, " C");
  // The panel is filled again (another page and back): the text goes, said.
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsManage"));
  ASSERT_TRUE(WaitForWork("state Fill data"));
  // The notice quotes the dropped text in full, so the operator can type it again.
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(), "sysName \"Unit 41 C\" was not sent: discarded");
  EXPECT_EQ(name->text(), "Unit 41");
  EXPECT_EQ(name->toolTip(), "");
  // Sent with Enter, it is the device's text.
  name->end(false);
  QTest::keyClicks(name, "!");
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(name->toolTip(), "");
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(), "sysName written: Unit 41!");
  ASSERT_TRUE(SnmpSetValue("127.0.0.41", "1.3.6.1.2.1.1.5.0", 's', "Unit 41"));
}

TEST_F(StoppedDeviceTest, AnUnsentTextIsAskedAboutAtExit) {
  Start(SettingsFile("127.0.0.40", "127.0.0.42"), list_);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  auto* name = Control<QLineEdit>("edSysName");
  name->end(false);
  QTest::keyClicks(name, " C");
  // Set before close(), because the question is answered inside that call. The No must keep both
  // the window and the typed text.
  messages_.AnswerWith(QMessageBox::No);
  window_->close();
  ASSERT_EQ(messages_.Texts(), QStringList{"sysName \"Unit 41 C\" was not sent to the device. Exit and discard it?"});
  EXPECT_FALSE(Seam().Closing()) << "kept open with the text";
  EXPECT_EQ(name->text(), "Unit 41 C");
  messages_.AnswerWith(QMessageBox::Yes);
  // The first attempt was close(), this one is the menu action: both ways out must ask about the
  // unsent text.
  window_->findChild<QAction*>("itmExit")->trigger();
  // The texts were not cleared in between, so two means one question for each attempt.
  EXPECT_EQ(messages_.Texts().size(), 2);
  EXPECT_TRUE(Seam().Closing());
}

TEST_F(StoppedDeviceTest, WritesToAStoppedDeviceChangeNothing) {
  Start(SettingsFile("127.0.0.40", "127.0.0.42"), list_);
  ASSERT_TRUE(WaitUntil([&] { return Control<QLineEdit>("edSysName")->text() == "Unit 41"; }, 10000));
  // Stopped only after the fill, so the panel already holds the device's texts and has something
  // to return to when the write fails.
  lab_->StopDevice("127.0.0.41");
  const QString contact = Control<QLineEdit>("edSysContact")->text();
  TypeText(Control<QLineEdit>("edSysContact"), "someone");
  QTest::keyClick(Control<QLineEdit>("edSysContact"), Qt::Key_Return);
  // The failure is said, and the box shows the device's text again.
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(), "sysContact not written: no answer from 127.0.0.41");
  EXPECT_EQ(Control<QLineEdit>("edSysContact")->text(), contact);
  TypeText(Control<QLineEdit>("edSysName"), "Never set");
  QTest::keyClick(Control<QLineEdit>("edSysName"), Qt::Key_Return);
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(), "sysName not written: no answer from 127.0.0.41");
  EXPECT_EQ(Control<QLineEdit>("edSysName")->text(), "Unit 41");
  EXPECT_EQ(Control<QComboBox>("cbSysName")->currentText(), "Unit 41");
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")), list_);
  // Leaves time for a message box that might come late, so that the empty list below means
  // something.
  QTest::qWait(100);
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(StoppedDeviceTest, IdentityCheckOfASilentDevice) {
  // Stopped before the window starts, so the identity check is the first to meet the silence and
  // no fill has run.
  lab_->StopDevice("127.0.0.41");
  Start(SettingsFile("127.0.0.40", "127.0.0.42"), list_);
  ASSERT_TRUE(WaitForStatus("state Halted", 10000));
  ExpectHaltSaid("Device at 127.0.0.41 not responding. Please rescan");
  // The list file does give a type and a firmware text, but the panel shows "Unknown": it does not
  // pass stored values off as the device's answer.
  EXPECT_EQ(Control<QLineEdit>("edDevType")->text(), "Unknown");
  EXPECT_EQ(Control<QLineEdit>("edLANIfc")->text(), "Unknown");
  EXPECT_EQ(Control<QLineEdit>("edSysName")->text(), "");
  // The name can only come from the list, as the device never answered. Only the beginning is
  // compared, because the time that follows changes with each run.
  EXPECT_TRUE(Control<QLabel>("lbSilent")->text().startsWith("no answer from Unit 41 since "));
  // The lists mark the device.
  EXPECT_FALSE(Control<QComboBox>("cbAdrIP")->itemData(0, Qt::DecorationRole).isNull());
  EXPECT_TRUE(Control<QComboBox>("cbSysName")->itemData(0, Qt::ToolTipRole).toString().startsWith("no answer from"));
}

TEST_F(StoppedDeviceTest, PickingASilentDeviceNeverTrapsTheOperator) {
  // A second device that answers, beside the silent one.
  DeviceLab other("[127.0.0.42]\ntype = QZ120\nfirmware = SNMP station vers. 1.06\nname = Unit 42\n");
  ASSERT_TRUE(other.Started());
  lab_->StopDevice("127.0.0.41");
  Start(SettingsFile("127.0.0.40", "127.0.0.42"),
        list_ + "127.0.0.42\tUnit 42\tBay 2\tQZ120\tSNMP station vers. 1.06 \r\n");
  ASSERT_TRUE(WaitForStatus("state Halted", 10000));
  // Away to the Settings page and back: the check runs again, and says so
  // again on the panel, never in a box, never moving the operator.
  for (int round = 0; round < 2; ++round) {
    Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
    EXPECT_TRUE(Control<QComboBox>("cbAdrIP")->isVisible());
    // Cleared so that the wait below sees the text of the new check and not the one left from the
    // round before.
    Control<QLabel>("lbNotice")->clear();
    Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsManage"));
    ASSERT_TRUE(WaitUntil([&] { return !Control<QLabel>("lbNotice")->text().isEmpty(); }, 10000));
    ExpectHaltSaid("Device at 127.0.0.41 not responding. Please rescan");
  }
  // The other device is one pick away, from the Settings page too.
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  auto* names = Control<QComboBox>("cbSysName");
  ASSERT_TRUE(names->isEnabled());
  // Index 1 is "Unit 42", which sorts after "Unit 41". The signal is emitted by hand, since
  // setCurrentIndex does not send activated.
  names->setCurrentIndex(1);
  emit names->activated(1);
  ASSERT_TRUE(WaitUntil([&] { return Control<QLineEdit>("edSysName")->text() == "Unit 42"; }, 10000));
  EXPECT_EQ(Control<QTabWidget>("PageControl")->currentWidget(), Control<QWidget>("tsManage"));
  // findChild gives null only when no such child exists, so the halt label must be gone and not
  // merely hidden.
  EXPECT_EQ(Control<QGroupBox>("gbControl")->findChild<QLabel*>("lbHalted"), nullptr);
  EXPECT_EQ(Control<QLabel>("lbSilent")->text(), "");
}

// An address listed twice is one device, as its first line has it, and the
// window says so.
TEST_F(WindowTest, AnAddressListedTwiceIsOneDevice) {
  // The two lines differ in name and type, so the checks can tell which one was kept: "Hall 2"
  // from the first, not "Copy" from the second.
  Start(SettingsFile("127.0.0.1", "127.0.0.1", "false", "20", "1"),
        kListHeader + "127.0.0.61\tHall 2\tSite\tQZ120\tx\r\n127.0.0.61\tCopy\tSite\tQZ300\ty\r\n");
  ASSERT_EQ(Control<QComboBox>("cbAdrIP")->count(), 1);
  EXPECT_EQ(Control<QComboBox>("cbSysName")->itemText(0), "Hall 2");
  // The number counts the repeated lines and not the address's appearances: two lines for one
  // address give "1 line".
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(),
            "The device list " + WholePath("QZdevices.cfg") +
                " names an address again in 1 line: each device is kept once, as its first line has it");
}

// With a header and no rows there is no device to check, so the window starts idle on the settings
// page instead of halting.
TEST_F(WindowTest, HeaderOnlyDeviceListMeansNoDevice) {
  Start(SettingsFile("127.0.0.1", "127.0.0.1", "false", "20", "1"), kListHeader);
  ASSERT_TRUE(WaitForStatus("state Idle"));
  EXPECT_EQ(Control<QTabWidget>("PageControl")->currentWidget(), Control<QWidget>("tsSettings"));
  EXPECT_EQ(Control<QComboBox>("cbAdrIP")->count(), 0);
  EXPECT_EQ(Seam().Devices().SelectedAddress(), "");
  // Going to the manage page without a device halts and disables the group, but must not open a
  // message box.
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsManage"));
  ASSERT_TRUE(WaitForStatus("state Halted"));
  EXPECT_FALSE(Control<QGroupBox>("gbSNMPmib")->isEnabled());
  QTest::qWait(100);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("|").toStdString();
}
