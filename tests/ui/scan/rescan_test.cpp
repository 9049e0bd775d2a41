// [Scan] Every through the real window: the rescan runs on its schedule's
// timer, quietly (the page and the device shown stay as the operator left
// them, no summary box opens), writes the list and keeps the one before,
// and says what changed in words; it waits while the operator's scan runs.
// [Scan] Communities: what each device answered is what the window asks it
// with afterwards, this run and the next.
#include <set>

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "capture.h"
#include "device_panel.h"
#include "scan.h"
#include "snmp_message.h"
#include "window_fixture.h"

using namespace qz::test;
using namespace qz::app;

namespace {

constexpr char kRescanLab[] = R"(
[127.0.0.181]
type = QZ120
firmware = SNMP station vers. 1.06
name = Stays
location = North
[127.0.0.183]
type = QZ300
firmware = SNMP station vers. 2.10
name = Arrived
location = South
)";

const std::string kListBefore = kListHeader +
                                "127.0.0.181\tStays\tNorth\tQZ120\tSNMP station vers. 1.06 \r\n"
                                "127.0.0.185\tLeft\tEast\tQZ120\tSNMP station vers. 1.06 \r\n";

class RescanTest : public WithSuiteLab<kRescanLab, WindowTest> {};

}  // namespace

TEST_F(RescanTest, AScheduledRescanIsQuietAndSaysWhatChanged) {
  WriteFileBytes(WorkingFile("QZexplorer.conf"), "[Scan]\r\nEvery = 6h\r\n");
  Start(SettingsFile("127.0.0.180", "127.0.0.186", "false", "200", "1"), kListBefore, true);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  const QTimer& schedule = Seam().Scan().Schedule();
  EXPECT_TRUE(schedule.isActive());
  EXPECT_EQ(schedule.interval(), 6 * 3600 * 1000);
  QWidget* pageBefore = Control<QTabWidget>("PageControl")->currentWidget();

  // A device went silent and another came: the rescan says so, keeps the
  // silent one listed and marked, and nothing else moves.
  TScan& scan = Seam().Scan();
  scan.RescanWhenFree();
  EXPECT_TRUE(scan.Scheduled());
  ASSERT_TRUE(WaitUntil([&] { return !scan.Running(); }, 10000));
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(), "Rescan: 1 device not found, 1 new");
  EXPECT_EQ(window_->findChild<QMessageBox*>("scanSummary"), nullptr) << "a scheduled rescan opens no box";
  EXPECT_EQ(Control<QTabWidget>("PageControl")->currentWidget(), pageBefore);
  EXPECT_EQ(Control<QComboBox>("cbAdrIP")->currentText(), "127.0.0.181");
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.prev")), kListBefore);
  const std::string list = ReadFileBytes(WorkingFile("QZdevices.cfg"));
  EXPECT_NE(list.find("127.0.0.183\tArrived"), std::string::npos) << list;
  EXPECT_NE(list.find("127.0.0.185\tLeft"), std::string::npos) << list;
  EXPECT_NE(ReadFileBytes(WorkingFile("QZnotfound.cfg")).find("127.0.0.185\t"), std::string::npos);
}

TEST_F(RescanTest, AScheduledRescanWaitsForTheOperatorsScan) {
  Start(SettingsFile("127.0.0.180", "127.0.0.186", "false", "200", "1"), kListBefore, true);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  TScan& scan = Seam().Scan();
  EXPECT_FALSE(scan.Schedule().isActive()) << "off without [Scan] Every";
  Control<QPushButton>("btScan")->click();
  ASSERT_TRUE(WaitUntil([&] { return scan.Running(); }, 5000));
  scan.RescanWhenFree();
  EXPECT_FALSE(scan.Scheduled()) << "two scans at once";
  ASSERT_TRUE(WaitUntil([&] { return scan.Scheduled(); }, 15000)) << "the waiting rescan did not start";
  ASSERT_TRUE(WaitUntil([&] { return !scan.Running(); }, 10000));
}

// QZexplorer.conf is the operator's file too: a write of the program keeps
// their comments and keys, and what they wrote while it ran counts.
TEST_F(RescanTest, TheConfKeepsTheOperatorsLinesAndTheirEditsWhileTheProgramRuns) {
  WriteFileBytes(WorkingFile("QZexplorer.conf"), "; the north hall\r\n[Fleet]\r\nInterval = 3600\r\n");
  Start(SettingsFile("127.0.0.180", "127.0.0.182", "false", "200", "1"), kListBefore, true);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  // Edited by hand while the program runs.
  const std::string byHand = "; the north hall\r\n[Fleet]\r\nInterval = 3600\r\n# south too\r\n[Mine]\r\nNote = kept\r\n";
  WriteFileBytes(WorkingFile("QZexplorer.conf"), byHand);
  Seam().Fleet().SetWatching(true);
  EXPECT_EQ(Control<QLabel>("lbMoreRanges")->text(), "");
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.conf")),
            "; the north hall\r\n[Fleet]\r\nInterval = 3600\r\nWatch=1\r\n# south too\r\n[Mine]\r\nNote = kept\r\n");
  // A range added by hand is scanned at the next scan.
  WriteFileBytes(WorkingFile("QZexplorer.conf"), byHand + "[Scan]\r\nRanges = 127.0.0.183\r\n");
  Control<QPushButton>("btScan")->click();
  ASSERT_TRUE(WaitUntil([&] { return !Seam().Scan().Running() && Control<QPushButton>("btScan")->text() == "Scan"; }));
  EXPECT_NE(ReadFileBytes(WorkingFile("QZdevices.cfg")).find("127.0.0.183\tArrived"), std::string::npos);
  // The Settings page says that more than its range was scanned.
  EXPECT_EQ(Control<QLabel>("lbMoreRanges")->text(), "+ 1 more");
  EXPECT_TRUE(Control<QLabel>("lbMoreRanges")->toolTip().endsWith(": 127.0.0.183"))
      << Control<QLabel>("lbMoreRanges")->toolTip().toStdString();
}

namespace {

constexpr char kCommunitiesLab[] = R"(
[127.0.0.194]
type = QZ120
name = Read one
location = North
[127.0.0.196]
type = QZ300
name = Site seven
location = South
community = site7
)";

class CommunitiesWindowTest : public WithSuiteLab<kCommunitiesLab, WindowTest> {
 protected:
  // The communities of the requests sent to address from index from on.
  static std::set<std::string> CommunitiesSent(const UdpCapture& capture, const std::string& address, size_t from) {
    std::set<std::string> sent;
    const auto datagrams = capture.SentTo(address);
    for (size_t i = from; i < datagrams.size(); ++i) {
      qz::snmp::TSnmpMessage request;
      sent.insert(request.DecodeMessage(datagrams[i].Payload) ? request.Community : "(undecodable)");
    }
    return sent;
  }
};

}  // namespace

TEST_F(CommunitiesWindowTest, TheCommunityADeviceAnsweredIsWhatThePanelAsksItWith) {
  UdpCapture capture;
  if (!capture.Unavailable().empty()) GTEST_SKIP() << capture.Unavailable();
  WriteFileBytes(WorkingFile("QZexplorer.conf"), "[Scan]\r\nRanges = 127.0.0.196\r\nCommunities = public, site7\r\n");
  Start(SettingsFile("127.0.0.194", "127.0.0.195", "true", "200", "1"), std::nullopt, true);
  ASSERT_TRUE(WaitUntil([&] { return Seam().Devices().Devices().Count() == 2 && !Seam().Scan().Running(); }, 15000));
  ASSERT_TRUE(WaitForWork("state Fill data"));
  const std::string remembered = ReadFileBytes(WorkingFile("QZcommunities.cfg"));
  EXPECT_EQ(remembered.substr(remembered.find('\n') + 1), "127.0.0.196\tsite7\r\n");

  // This run, and the next one, which reads what was remembered.
  for (const bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "after a restart" : "after the scan");
    if (restarted) {
      window_.reset();
      Start(SettingsFile("127.0.0.194", "127.0.0.195", "false", "200", "1"), std::nullopt);
      ASSERT_TRUE(WaitForWork("state Fill data"));
    }
    size_t from = capture.SentTo("127.0.0.196").size();
    ASSERT_NO_FATAL_FAILURE(Select(1));
    EXPECT_EQ(Control<QComboBox>("cbAdrIP")->currentText(), "127.0.0.196");
    ASSERT_FALSE(Seam().Panel().DynMeas().empty());
    EXPECT_NE(Seam().Panel().DynMeas()[0].ValueEdit->text(), "???");
    EXPECT_EQ(CommunitiesSent(capture, "127.0.0.196", from), std::set<std::string>{"site7"});
    // The device that answered the read community is still asked with it.
    from = capture.SentTo("127.0.0.194").size();
    ASSERT_NO_FATAL_FAILURE(Select(0));
    EXPECT_EQ(CommunitiesSent(capture, "127.0.0.194", from), std::set<std::string>{"kelvor"});
  }
}
