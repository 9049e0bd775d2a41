// What the window writes to a device is what the operator chose, and what it
// shows is whole: checked against the device lab, with a capture of the wire.
#include <QAbstractItemView>
#include <QAction>
#include <QMessageBox>
#include <QComboBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

#include "capture.h"
#include "history_recorder.h"
#include "history_store.h"
#include "ip_edit.h"
#include "led.h"
#include "snmp_message.h"
#include "window_fixture.h"

using namespace qz::test;
using qz::snmp::TSnmpMessage;

namespace {

// Five simulated devices, each serving particular tests. 81 takes the writes: its mode starts at 2
// and its output object is read-only. 82 and 83 differ in serial number, so a value left over from
// the other shows. 83 holds numbers wide for their boxes, 85 holds values of the wrong type, and
// 84 has a type without a description. Changing a value here changes what the tests below expect.
constexpr char kSafetyLab[] = R"(
[127.0.0.81]
type = QZ120
firmware = SNMP station vers. 1.06
name = Wheel unit
location = Bay 81
set 1.3.6.1.4.1.98361.2.1.1.0 = "SN-81"
set 1.3.6.1.4.1.98361.2.4.1.0 = 2
readonly = 1.3.6.1.4.1.98361.2.4.2.0
[127.0.0.82]
type = QZ120
firmware = SNMP station vers. 1.05
name = Early unit
set 1.3.6.1.4.1.98361.2.1.1.0 = "SN-82"
set 1.3.6.1.4.1.98361.2.1.2.0 = "1.05"
[127.0.0.83]
type = QZ300
firmware = SNMP station vers. 2.10
name = Wide values
set 1.3.6.1.4.1.98361.3.1.1.0 = "SN-83"
set 1.3.6.1.4.1.98361.3.3.1.0 = -12345
set 1.3.6.1.4.1.98361.3.3.2.0 = 1234567
[127.0.0.85]
type = QZ300
firmware = SNMP station vers. 2.10
name = Odd values
set 1.3.6.1.4.1.98361.3.3.3.0 = "12 V"
set 1.3.6.1.4.1.98361.3.3.8.0 = counter 3000000000
set 1.3.6.1.4.1.98361.3.4.1.0 = "Auto"
[127.0.0.84]
type = QZ999
firmware = SNMP station vers. 1.00
name = No file
)";

const std::string kList = kListHeader +
                          "127.0.0.81\tWheel unit\tBay 81\tQZ120\tSNMP station vers. 1.06 \r\n"
                          "127.0.0.82\tEarly unit\tlab\tQZ120exp\tSNMP station vers. 1.05 \r\n"
                          "127.0.0.83\tWide values\tlab\tQZ300\tSNMP station vers. 2.10 \r\n"
                          "127.0.0.84\tNo file\tlab\tQZ999\tSNMP station vers. 1.00 \r\n"
                          "127.0.0.85\tOdd values\tlab\tQZ300\tSNMP station vers. 2.10 \r\n";
// The lab starts this object at 2, and several tests expect to read "2" from it. A test whose
// write succeeds therefore holds a LabValueGuard to put the value back.
const char* const kModeOid = "1.3.6.1.4.1.98361.2.4.1.0";
const char* const kOutputOid = "1.3.6.1.4.1.98361.2.4.2.0";

struct Request {
  int32_t PduType;
  std::string Community;
  // Taken from the first variable binding; empty when the message carries none.
  std::string Oid;
};

// Decodes the captured datagrams in the order they were captured. The size taken before an action
// is then the index of the first request that the action caused, which is how the tests separate
// new traffic from that of the opening.
std::vector<Request> RequestsTo(const UdpCapture& capture, const std::string& address) {
  std::vector<Request> requests;
  for (const auto& datagram : capture.SentTo(address)) {
    TSnmpMessage message;
    message.DecodeMessage(datagram.Payload);
    requests.push_back({message.PDUType, message.Community, message.VarBindCount() ? message.VarBind(0).OID : ""});
  }
  return requests;
}

// Delivers the event straight to the widget, whether or not it has the focus or the pointer is
// over it, and returns once it is handled. One notch is 120 units of angle delta, so -2 notches
// become -240; a positive count turns upward.
void TurnWheel(QWidget* widget, int notches) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
}

// A test that changes the mode for good would break the others that expect it at 2, so tests with
// an accepted write restore it. A refused write needs no guard.
class SafetyTest : public WithSuiteLab<kSafetyLab, WindowTest> {
 protected:
  void SetUp() override {
    WithSuiteLab::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone, so it is asked
    // for here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    // The tests judge by counts and contents of datagrams, so without a capture they are skipped,
    // with the reason given, instead of failing.
    if (!capture_.Unavailable().empty()) GTEST_SKIP() << capture_.Unavailable();
  }
  // Returns after the first device's values are filled in, so that a count taken next does not
  // include that work. Row 0 needs no Select; another row is chosen only after the first fill. The
  // scan range 80 to 89 covers the five lab devices.
  void Open(int row = 0) {
    Start(SettingsFile("127.0.0.80", "127.0.0.89"), kList, true);
    ASSERT_TRUE(WaitForWork("state Fill data"));
    if (row != 0) Select(row);
  }
  QComboBox* Combo(int index) { return Seam().Panel().DynParams().at(static_cast<size_t>(index)).Combo; }

  // Built with the fixture, before SetUp runs, and new for each test, so counts never carry over
  // from one test to the next.
  UdpCapture capture_;
};

}  // namespace

TEST_F(SafetyTest, WheelOverAControlNotChosenChangesNothing) {
  Open();
  const std::string settings = ReadFileBytes(WorkingFile("QZexplorer.ini"));
  // Puts the focus on the tabs, so that none of the controls below counts as chosen.
  Control<QTabWidget>("PageControl")->setFocus();
  const size_t sentBefore = capture_.SentTo("127.0.0.81").size();
  QWidget* const controls[] = {Combo(0), Control<QComboBox>("cbAdrIP"), Control<QComboBox>("cbSysName"), Control<QComboBox>("cbSysLoc"),
                               Control<QSpinBox>("seRetryCount")};
  for (QWidget* control : controls) {
    // Both directions are needed: the address box stands at index 0 and could only move downward.
    // The unequal counts keep a reaction from cancelling itself: a retry count of 2 would end at 2
    // + 1 - 2 = 1.
    TurnWheel(control, 1);
    TurnWheel(control, -2);
  }
  // Nothing happening cannot be waited for, so this leaves time for a delayed write or save to
  // show up before the checks.
  QTest::qWait(700);
  EXPECT_EQ(Combo(0)->currentIndex(), 2);
  EXPECT_EQ(Control<QComboBox>("cbAdrIP")->currentIndex(), 0);
  EXPECT_EQ(Control<QSpinBox>("seRetryCount")->value(), 2);
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.ini")), settings);
  EXPECT_EQ(capture_.SentTo("127.0.0.81").size(), sentBefore);
  // Asks the device itself, and only after the count above, since this read goes to the same
  // address and could add to it.
  EXPECT_EQ(SnmpGetText("127.0.0.81", kModeOid), "2");

  // Once chosen, the wheel works as usual.
  Control<QSpinBox>("seRetryCount")->setFocus();
  TurnWheel(Control<QSpinBox>("seRetryCount"), 1);
  EXPECT_EQ(Control<QSpinBox>("seRetryCount")->value(), 3);
  Control<QSpinBox>("seRetryCount")->setValue(2);
}

TEST_F(SafetyTest, KeysOnAClosedChoiceChangeNothing) {
  Open();
  QComboBox* mode = Combo(0);
  // Here the box does have the focus, so the keys and the wheel reach a chosen control and must
  // still change nothing.
  mode->setFocus();
  const size_t sentBefore = capture_.SentTo("127.0.0.81").size();
  // Arrows, page keys, Home and End step through a closed combo box by default, and letters pick
  // an entry by its first letter: O would match On or Off, A would match Auto.
  for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End,
                            Qt::Key_O, Qt::Key_A, Qt::Key_Return})
    QTest::keyClick(mode, key);
  // Unlike the retry count in the test above, a closed choice does not follow the wheel even with
  // the focus.
  TurnWheel(mode, -1);
  TurnWheel(mode, 2);
  // Space opens the list; Escape leaves it without a choice.
  QTest::keyClick(mode, Qt::Key_Space);
  EXPECT_TRUE(mode->view()->isVisible());
  // Moves the highlight inside the open list, so that Escape has a changed highlight to discard.
  QTest::keyClick(mode->view(), Qt::Key_Down);
  QTest::keyClick(mode->view(), Qt::Key_Escape);
  QTest::qWait(300);
  EXPECT_EQ(mode->currentIndex(), 2);
  EXPECT_EQ(capture_.SentTo("127.0.0.81").size(), sentBefore);
  EXPECT_EQ(SnmpGetText("127.0.0.81", kModeOid), "2");
}

TEST_F(SafetyTest, AWrongWriteCommunityLeavesReadsWorking) {
  Open();
  auto* writeCommunity = Control<QLineEdit>("edWriteComm");
  TypeText(writeCommunity, "wrong");
  // The new community is taken over when the field loses the focus. The event is sent by hand and
  // handled before sendEvent returns, so the setting can be checked at once.
  QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(writeCommunity, &left);
  ASSERT_EQ(Seam().Settings().Settings.WriteComm, "wrong");
  QComboBox* mode = Combo(0);
  const size_t before = RequestsTo(capture_, "127.0.0.81").size();
  ChooseInOpenList(mode, 0);
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(), "Mode not written: no answer to the write: is the write community right?");
  // The box returns to the value the device still holds, and the red text marks that the choice
  // was not taken.
  EXPECT_EQ(mode->currentText(), "Auto");
  EXPECT_EQ(mode->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
  ASSERT_TRUE(WaitForWork("state Refresh data"));
  // Moving the tick count on brings the next refresh about without a long wait, so the requests
  // checked below include those of an ordinary refresh as well.
  Seam().SetTicks(29);
  ASSERT_TRUE(WaitForWork("state Refresh data"));
  const auto requests = RequestsTo(capture_, "127.0.0.81");
  // Starts at the first request after the community was changed. Set requests must carry the wrong
  // community, and the others the read community, which shows that the two are kept apart.
  for (size_t i = before; i < requests.size(); ++i) {
    const Request& request = requests[i];
    EXPECT_EQ(request.Community, request.PduType == qz::snmp::pduSetRequest ? "wrong" : "kelvor") << i;
  }
  // A known colour means the refresh got an answer, and the empty label after it means a failed
  // write does not mark the device as silent.
  EXPECT_NE(Seam().Panel().DynLeds().at(0).Led->BrushColor(), TStatusLed::kUnknownColor);
  EXPECT_EQ(Control<QLabel>("lbSilent")->text(), "");
  EXPECT_EQ(SnmpGetText("127.0.0.81", kModeOid), "2");
}

TEST_F(SafetyTest, OneRefreshFollowsAWrite) {
  const LabValueGuard restore("127.0.0.81", kModeOid, 'i', "2");
  Open();
  // Keeps the decoded list in a local variable, because begin() and end() must come from the same
  // vector and RequestsTo returns a new one at each call.
  auto countGets = [&](size_t from) {
    const auto requests = RequestsTo(capture_, "127.0.0.81");
    return std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(from), requests.end(),
                         [](const Request& request) { return request.PduType == qz::snmp::pduGetRequest; });
  };
  size_t before = RequestsTo(capture_, "127.0.0.81").size();
  Seam().SetTicks(29);
  ASSERT_TRUE(WaitForWork("state Refresh data"));
  // The cost of one refresh is measured, not written down as a number, so the test holds when the
  // device type gains or loses objects.
  const auto oneRefresh = countGets(before);
  before = RequestsTo(capture_, "127.0.0.81").size();
  ChooseInOpenList(Combo(0), 1);
  ASSERT_TRUE(WaitForWork("state Refresh data"));
  // Gives a second, unwanted refresh time to appear; without the wait it could come after the
  // count and go unnoticed.
  QTest::qWait(300);
  // The read-back, then one refresh.
  EXPECT_EQ(countGets(before), oneRefresh + 1);
}

TEST_F(SafetyTest, WritesAndRefusalsStayInTheEventsList) {
  const LabValueGuard restore("127.0.0.81", kModeOid, 'i', "2");
  Open();
  ChooseInOpenList(Combo(0), 1);
  ASSERT_TRUE(WaitForWork("state Refresh data"));
  // Picks the entry the box does not show, so that there is something to write. The object is
  // read-only in the lab, so this gives the refusal for the second event.
  ChooseInOpenList(Combo(2), Combo(2)->currentIndex() == 0 ? 1 : 0);
  ASSERT_TRUE(WaitForWork("state Refresh data"));
  // The notices go from the status bar; the list keeps them.
  ASSERT_TRUE(WaitUntil([&] { return Control<QLabel>("lbNotice")->text().isEmpty(); }, 6000));
  // The list is opened only now, after both events, so its two rows prove that events are kept
  // while it is closed.
  window_->findChild<QAction*>("itmEvents")->trigger();
  auto* list = window_->findChild<QTreeWidget*>("lvEvents");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // The oldest event comes first. Column 0 holds the time, 1 the device and 2 the text.
  const QTreeWidgetItem* set = list->topLevelItem(0);
  EXPECT_EQ(set->text(1), "Wheel unit (127.0.0.81)");
  EXPECT_EQ(set->text(2), "Mode set to On");
  EXPECT_TRUE(QDateTime::fromString(set->text(0), "yyyy-MM-dd HH:mm:ss").isValid()) << set->text(0).toStdString();
  EXPECT_EQ(list->topLevelItem(1)->text(2), "Output not written: the object cannot be written or does not exist (noSuchName)");
  // What happens while the list is open is added to it.
  ChooseInOpenList(Combo(0), 2);
  ASSERT_TRUE(WaitUntil([&] { return list->topLevelItemCount() == 3; }));
  EXPECT_EQ(list->topLevelItem(2)->text(2), "Mode set to Auto");
  // A notice of no device is filed under none, whichever is selected; the
  // same line again within seconds is counted on it.
  for (int i = 0; i < 2; ++i) {
    // The spy must exist before the export starts, or a quick Done signal would be missed.
    QSignalSpy done(&Seam().Inventory(), &qz::app::TInventoryExport::Done);
    Seam().Inventory().Export("/nonexistent-folder/devices.csv");
    ASSERT_TRUE(done.wait(10000));
  }
  // Two failed exports add one row, not two: 3 + 1 = 4, with the repeat counted at the end of the
  // text.
  ASSERT_TRUE(WaitUntil([&] { return list->topLevelItemCount() == 4; }));
  EXPECT_EQ(list->topLevelItem(3)->text(1), "");
  EXPECT_TRUE(list->topLevelItem(3)->text(2).startsWith("The device list could not be exported to /nonexistent-folder/"));
  EXPECT_TRUE(list->topLevelItem(3)->text(2).endsWith(" (2 times)")) << list->topLevelItem(3)->text(2).toStdString();
  // A flood of lines in one turn of the loop: added together, the oldest
  // beyond the bound let go, the newest last.
  const size_t most = qz::app::TEventLog::kMostEvents;
  // Each line has its own device and text, so none is merged as a repeat. With the 4 rows already
  // there, most + 54 lines compete for most places: the 4 old rows and Trap 0 to Trap 49 go, which
  // leaves Trap 50 first and Trap most + 49 last.
  for (size_t i = 0; i < most + 50; ++i)
    Seam().Messages().LogDeviceEvent("Hall " + std::to_string(i), QString("Trap %1").arg(i), false);
  // The event loop has not run since the flood began, so the open list still has its former rows.
  EXPECT_EQ(list->topLevelItemCount(), 4) << "added at the loop's next turn";
  ASSERT_TRUE(WaitUntil([&] { return list->topLevelItemCount() == static_cast<int>(most); }));
  EXPECT_EQ(list->topLevelItem(0)->text(2), "Trap 50");
  EXPECT_EQ(list->topLevelItem(static_cast<int>(most) - 1)->text(2), QString("Trap %1").arg(most + 49));
}

TEST_F(SafetyTest, NoDeviceAfterTheLastIsRemoved) {
  // Keeps the header and the first device only. The scan range 90 to 99 lies outside the lab's
  // addresses.
  Start(SettingsFile("127.0.0.90", "127.0.0.99"), kList.substr(0, kList.find("127.0.0.82")), true);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  // Leaves a typed name unsent, so the removal has an edit in progress that must reach neither the
  // device nor the next page.
  TypeText(Control<QLineEdit>("edSysName"), "Stray name");
  // The answer has to be set before the action is triggered, because the question comes up while
  // the action runs.
  messages_.AnswerWith(QMessageBox::Yes);
  window_->findChild<QAction*>("itmRemoveDevice")->trigger();
  ASSERT_TRUE(WaitForStatus("state Idle"));
  EXPECT_EQ(Seam().Devices().Devices().Count(), 0);
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")), kListHeader);
  // Counts datagrams to every address, so the later comparison also catches traffic to a device
  // other than the removed one.
  const size_t sentAfterScan = capture_.Datagrams().size();
  // The Telnet page shows the device's group too: nothing of the device that went.
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsTelnet"));
  EXPECT_FALSE(Control<QGroupBox>("gbDevInfo")->isEnabled());
  EXPECT_EQ(Control<QLineEdit>("edSysName")->text(), "");
  EXPECT_EQ(Control<QLineEdit>("edDevType")->text(), "");

  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsManage"));
  ASSERT_TRUE(WaitForStatus("state Halted"));
  for (QGroupBox* group : {Control<QGroupBox>("gbSNMPmib"), Control<QGroupBox>("gbControl"), Control<QGroupBox>("gbDevInfo")})
    EXPECT_FALSE(group->isEnabled()) << group->objectName().toStdString();
  EXPECT_EQ(Control<QLineEdit>("edSysName")->text(), "");
  EXPECT_EQ(Control<QLineEdit>("edSN")->text(), "");
  EXPECT_TRUE(Seam().Panel().DynParams().empty());
  // A disabled field takes no keys, so it is enabled by hand. The test then shows that nothing is
  // sent even if the field's state fails to hold the input back.
  Control<QLineEdit>("edSysName")->setEnabled(true);
  TypeText(Control<QLineEdit>("edSysName"), "Stray name");
  QTest::keyClick(Control<QLineEdit>("edSysName"), Qt::Key_Return);
  Seam().SetTicks(29);
  QTest::qWait(1500);
  EXPECT_EQ(capture_.Datagrams().size(), sentAfterScan);
  // The standard sysName object still has its first value, so neither of the two typed names
  // arrived. It is read after the datagram count, to which it could add.
  EXPECT_EQ(SnmpGetText("127.0.0.81", "1.3.6.1.2.1.1.5.0"), "Wheel unit");
  // The only message is the question, answered.
  EXPECT_EQ(messages_.Texts(), QStringList{"Remove Wheel unit (127.0.0.81) from the device list? It is no longer "
                                           "watched. File > Restore previous device list takes this back."});
}

TEST_F(SafetyTest, AWrittenParameterIsReadBack) {
  const LabValueGuard restore("127.0.0.81", kModeOid, 'i', "2");
  Open();
  QComboBox* mode = Combo(0);
  const size_t before = RequestsTo(capture_, "127.0.0.81").size();
  ChooseInOpenList(mode, 1);
  ASSERT_TRUE(WaitForWork("state Refresh data"));
  const auto requests = RequestsTo(capture_, "127.0.0.81");
  // The write and its read-back are indexed below, so at least two new requests must exist.
  ASSERT_GE(requests.size(), before + 2);
  EXPECT_EQ(requests[before].PduType, qz::snmp::pduSetRequest);
  EXPECT_EQ(requests[before].Community, "stranix");
  EXPECT_EQ(requests[before].Oid, kModeOid);
  EXPECT_EQ(requests[before + 1].PduType, qz::snmp::pduGetRequest);
  // The read-back uses the read community, although it directly follows a write made with the
  // other one.
  EXPECT_EQ(requests[before + 1].Community, "kelvor");
  EXPECT_EQ(requests[before + 1].Oid, kModeOid);
  EXPECT_EQ(mode->currentText(), "On");
  EXPECT_EQ(mode->palette().color(QPalette::ButtonText), QColor(Qt::black));

  // The device keeps something else than it accepted: the box shows that.
  WhenDuringWork change(
      [&] {
        const auto sent = RequestsTo(capture_, "127.0.0.81");
        // True while a set request is the last datagram sent to the device: the write is out and
        // the read-back has not followed. Changing the value at that moment makes the device hold
        // 0 when it is read back. The emptiness check keeps back() from being called on an empty
        // list.
        return !sent.empty() && sent.back().PduType == qz::snmp::pduSetRequest;
      },
      [&] { SnmpSetValue("127.0.0.81", kModeOid, 'i', "0"); });
  ChooseInOpenList(mode, 2);
  ASSERT_TRUE(WaitForWork("state Refresh data"));
  // Without the change the read-back would simply agree with the choice, so this confirms that the
  // case was really set up.
  EXPECT_TRUE(change.Done());
  EXPECT_EQ(mode->currentText(), "Off");
  EXPECT_EQ(mode->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(), "Mode: the device holds Off, not Auto");
}

TEST_F(SafetyTest, AFailedWriteSaysWhy) {
  Open();
  QComboBox* output = Combo(2);
  // Remembers the entry shown before the write, to compare with after the refusal.
  const int held = output->currentIndex();
  const size_t before = RequestsTo(capture_, "127.0.0.81").size();
  ChooseInOpenList(output, held == 0 ? 1 : 0);
  ASSERT_TRUE(WaitForWork("state Refresh data"));
  // A refusal is the device's answer: the value is not sent again.
  const auto requests = RequestsTo(capture_, "127.0.0.81");
  EXPECT_EQ(std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                          [](const Request& request) { return request.PduType == qz::snmp::pduSetRequest; }),
            1);
  EXPECT_EQ(output->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
  // The box goes back to what the device kept.
  EXPECT_EQ(output->currentIndex(), held);
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(),
            "Output not written: the object cannot be written or does not exist (noSuchName)");
  // The state stays said, and the notice goes after a few seconds.
  EXPECT_EQ(Control<QStatusBar>("sbState")->currentMessage(), "state Idle");
  EXPECT_TRUE(WaitUntil([&] { return Control<QLabel>("lbNotice")->text().isEmpty(); }, 6000));
}

TEST_F(SafetyTest, ValuesShowTheirStartAndWholeTextAsTooltip) {
  Open(2);
  const auto& meas = Seam().Panel().DynMeas();
  ASSERT_GE(meas.size(), 2u);
  // The lab's raw -12345 is shown as -1234.5, with one decimal place, while 1234567 is shown
  // unscaled.
  for (auto [box, whole] : {std::pair{meas[0].ValueEdit, "-1234.5"}, std::pair{meas[1].ValueEdit, "1234567"}}) {
    const QString shown = box->text();
    // With the cursor at 0 a line edit shows the start of its text; at the end, a long number
    // would lose its sign and leading digits from view.
    EXPECT_EQ(box->cursorPosition(), 0);
    // Either the whole value is shown, or a beginning of it followed by an ellipsis: for "-123…",
    // chopped(1) gives "-123", which must start the whole value. Which case applies depends on the
    // font and the box width.
    EXPECT_TRUE(shown == whole || (shown.endsWith(QChar(0x2026)) && QString(whole).startsWith(shown.chopped(1))))
        << shown.toStdString();
    // The tooltip matters only when the text is shortened; otherwise the whole value is compared
    // with itself and passes.
    EXPECT_EQ(shown == whole ? QString(whole) : box->toolTip(), QString(whole));
    EXPECT_LE(box->fontMetrics().horizontalAdvance(shown), box->width());
  }
  EXPECT_EQ(meas[0].ValueEdit->text().left(2), "-1");
}

TEST_F(SafetyTest, ChoicesShowWholeWhenTheBoxIsTooNarrow) {
  Open();
  QComboBox* output = Combo(2);
  ASSERT_EQ(output->currentText(), "Disabled");
  const int widest = output->fontMetrics().horizontalAdvance("Disabled");
  output->showPopup();
  EXPECT_GE(output->view()->width(), widest);
  output->hidePopup();
  // Whether the text fits depends on the font and style in use, so the tooltip is required only
  // where the text is wider than the box less 20 pixels.
  if (output->fontMetrics().horizontalAdvance("Disabled") > output->width() - 20) {
    EXPECT_EQ(output->toolTip(), "Disabled");
  }
}

TEST_F(SafetyTest, SerialNumberAndFirmwareBelongToTheDeviceShown) {
  Open(2);
  EXPECT_EQ(Control<QLineEdit>("edSN")->text(), "SN-83");
  Select(1);
  EXPECT_EQ(Control<QLineEdit>("edDevType")->text(), "QZ120exp");
  EXPECT_EQ(Control<QLineEdit>("edSN")->text(), "SN-82");
  EXPECT_EQ(Control<QLineEdit>("edVers")->text(), "1.05");
  EXPECT_EQ(Seam().Panel().DynLeds().size(), 2u);
}

TEST_F(SafetyTest, ATypeWithoutDescriptionShowsNoSerialNumber) {
  Open(2);
  EXPECT_EQ(Control<QLineEdit>("edSN")->text(), "SN-83");
  // A device with a serial number was shown first, so the empty fields below prove that they were
  // cleared and not merely never filled.
  Select(3);
  EXPECT_EQ(Control<QLineEdit>("edDevType")->text(), "QZ999");
  EXPECT_EQ(Control<QLineEdit>("edSN")->text(), "");
  EXPECT_EQ(Control<QLineEdit>("edVers")->text(), "");
}

TEST_F(SafetyTest, AValueOfTheWrongTypeIsShownInvalidAndTheRestIsRead) {
  Open(4);
  const auto& meas = Seam().Panel().DynMeas();
  ASSERT_EQ(meas.size(), 8u);
  EXPECT_EQ(meas[2].ValueEdit->text(), "err");
  EXPECT_EQ(meas[2].ValueEdit->toolTip(), "The device sent \"12 V\", not a number");
  // This value comes after the unreadable one, so reading went on past it.
  EXPECT_EQ(meas[3].ValueEdit->text(), "23.5");
  // A counter past the signed range is not shown negative (whole in the tooltip).
  EXPECT_EQ(meas[7].ValueEdit->toolTip(), "3000000000");
  // The lab sends the text "Auto" where a number is expected. The box then shows no entry, not
  // even the one with that name, and the next box is still filled.
  EXPECT_EQ(Combo(0)->currentIndex(), -1);
  EXPECT_EQ(Combo(1)->currentIndex(), 0);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("; ").toStdString();
  Seam().SetTicks(29);
  ASSERT_TRUE(WaitForWork("state Refresh data"));
  EXPECT_EQ(meas[2].ValueEdit->text(), "err");
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("; ").toStdString();
  // The history keeps what the device sent, as the fleet's polls keep it.
  Seam().FlushHistory();
  qz::history::TStoreSettings settings;
  settings.File = WorkingFile("QZhistory.db");
  // A second store on the window's own history file, opened after the flush so that rows still
  // waiting to be written are in it.
  qz::history::THistoryStore store(settings);
  ASSERT_EQ(store.Open(), "");
  const std::string caption = meas[2].NameLabel->text().toStdString();
  int kept = 0;
  for (const qz::history::TRow& row : store.Rows(Seam().Devices().SelectedKey(), 0, qz::history::NowMs())) {
    if (row.Object != caption) continue;
    EXPECT_EQ(row.Value, "12 V");
    ++kept;
  }
  // The unchanged value is stored again at each reading: one row from the fill and one from the
  // refresh.
  EXPECT_EQ(kept, 2) << "the fill's and the refresh's";
}

TEST_F(SafetyTest, AScanThatCannotStartKeepsTheListAndSaysWhy) {
  Open(1);
  const std::string list = ReadFileBytes(WorkingFile("QZdevices.cfg"));
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  messages_.Clear();
  // No descriptor left for the scan's socket: the lowest free one is the limit.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // dup returns the lowest free descriptor. A limit equal to that number forbids it and those
  // above: if it is 23, only 0 to 22 are allowed, and these are in use. Closing it again frees the
  // number; files already open keep working.
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  // Copies the hard limit too and lowers only the soft one, which a process may raise again up to
  // the hard limit.
  rlimit tight = before;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  Control<QPushButton>("btScan")->click();
  // The result is stored and asserted only after the limit is restored. An assertion here would
  // return early and leave the process, with the tests after this one, short of descriptors.
  const bool failed = WaitUntil([&] { return Control<QLineEdit>("edScanIP")->text() == "Scan failed"; }, 10000);
  setrlimit(RLIMIT_NOFILE, &before);
  ASSERT_TRUE(failed) << Control<QLineEdit>("edScanIP")->text().toStdString();
  EXPECT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); }));
  EXPECT_EQ(messages_.Texts(), QStringList{"The scan could not start: Socket Error # 10024 Too many open files. The "
                                           "device list is kept."});
  EXPECT_EQ(Control<QComboBox>("cbAdrIP")->count(), 5);
  // The second device was selected before the scan, so this shows that the selection survives as
  // well, not just the list.
  EXPECT_EQ(Control<QComboBox>("cbAdrIP")->currentText(), "127.0.0.82");
  EXPECT_EQ(Control<QComboBox>("cbSysName")->currentText(), "Early unit");
  EXPECT_EQ(Control<QPushButton>("btScan")->text(), "Scan");
  EXPECT_TRUE(Control<QPushButton>("btSaveSettings")->isEnabled());
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZdevices.cfg")), list);
}
