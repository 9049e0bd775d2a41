// The ping monitor of the window.
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include "led.h"
#include "netns.h"
#include "window_fixture.h"

using namespace qz::test;
using qz::app::wsHalted;
using qz::app::wsIdle;

namespace {

const std::string kList =
    kListHeader +
    "127.0.0.71\tPinged unit\tBay 7\tQZ120\tSNMP station vers. 1.06 \r\n";

// Each test opens the window on one emulated device, then calls TimerTick itself and reads the
// result at once. A ping swaps Led1 and Led2, so a change of Led1 serves as the sign that a tick
// pinged.
class PingTest : public WindowTest {
 protected:
  // A skip or failed assertion here keeps the test body from running, so the tests can count on
  // lab_.
  void SetUp() override {
    if (const std::string why = SnmpPeersUnavailable(); !why.empty()) GTEST_SKIP() << why;
    lab_ = std::make_unique<DeviceLab>("[127.0.0.71]\ntype = QZ120\nfirmware = SNMP station vers. 1.06\n");
    ASSERT_TRUE(lab_->Started());
  }
  // Opens the window on the lab device, filled and idle, its timer stopped
  // so that the test gives the ticks.
  void Open(const std::string& pingDevices, const std::string& pingTimeOut = "100") {
    Start(SettingsFile("127.0.0.70", "127.0.0.72", "false", "100", "2", pingDevices, pingTimeOut), kList, true);
    // A failed wait returns from Open only; the calling test still goes on.
    ASSERT_TRUE(WaitForWork("state Fill data"));
    Control<QTimer>("Timer")->stop();
    // From 0 the next ticks count 1, 2 and so on, far from the refresh at tick 30.
    Seam().SetTicks(0);
  }
  // Destroyed before the members of WindowTest, being a member of the derived class.
  std::unique_ptr<DeviceLab> lab_;
};

}  // namespace

TEST_F(PingTest, AnsweringDeviceShowsItsTimeAndTheLedsBlink) {
  Open("true");
  EXPECT_TRUE(Control<TLed>("Led1")->LedOn());
  EXPECT_FALSE(Control<TLed>("Led2")->LedOn());
  Seam().TimerTick();
  EXPECT_TRUE(Control<QLineEdit>("edPing")->text() == "< 1 ms" || Control<QLineEdit>("edPing")->text().endsWith(" ms"))
      << Control<QLineEdit>("edPing")->text().toStdString();
  EXPECT_FALSE(Control<TLed>("Led1")->LedOn());
  EXPECT_TRUE(Control<TLed>("Led2")->LedOn());
  EXPECT_EQ(Control<TLed>("Led2")->BrushColor(), QColor(0, 255, 0));
  Seam().TimerTick();
  EXPECT_TRUE(Control<TLed>("Led1")->LedOn());
  EXPECT_FALSE(Control<TLed>("Led2")->LedOn());
}

TEST_F(PingTest, PingsOnlyWhenItsConditionsHold) {
  Open("true");
  // The ticks field is the count before the tick: 28 makes TimerTick run tick 29, and 29 makes it
  // run tick 30.
  struct Step {
    const char* name;
    QWidget* page;
    qz::app::TWorkState state;
    int ticks;
    bool pinged;
  };
  const Step steps[] = {
      {"settings page", Control<QWidget>("tsSettings"), wsIdle, 0, false},
      {"telnet page", Control<QWidget>("tsTelnet"), wsIdle, 0, false},
      {"halted", Control<QWidget>("tsManage"), wsHalted, 0, false},
      {"tick 29 pings", Control<QWidget>("tsManage"), wsIdle, 28, true},
      {"tick 30 refreshes", Control<QWidget>("tsManage"), wsIdle, 29, false},
      {"tick 31 while not idle", Control<QWidget>("tsManage"), wsHalted, 30, false},
  };
  for (const auto& step : steps) {
    Control<QTabWidget>("PageControl")->setCurrentWidget(step.page);
    // Set after the page, so the tick finds this step's state even if changing the page or the
    // step before left another.
    Seam().SetWorkState(step.state);
    Seam().SetTicks(step.ticks);
    const bool before = Control<TLed>("Led1")->LedOn();
    Seam().TimerTick();
    // Compared with the LED just before the tick, since earlier pings decide which LED is lit. One
    // tick a step matters: two pings would swap the LEDs back and look like none.
    EXPECT_EQ(Control<TLed>("Led1")->LedOn() != before, step.pinged) << step.name;
  }
  // Without a device nothing is pinged.
  Start(SettingsFile("127.0.0.70", "127.0.0.72", "false", "100", "2", "true"),
        kListHeader);
  Control<QTimer>("Timer")->stop();
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsManage"));
  Seam().SetWorkState(wsIdle);
  Seam().SetTicks(0);
  const bool before = Control<TLed>("Led1")->LedOn();
  Seam().TimerTick();
  EXPECT_EQ(Control<TLed>("Led1")->LedOn(), before);
}

TEST_F(PingTest, UntickingHidesTheMonitorAndStoresIt) {
  Open("true");
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  Control<QCheckBox>("cbPing")->click();
  for (QWidget* control : std::initializer_list<QWidget*>{Control<QLineEdit>("edPing"), Control<TLed>("Led1"), Control<TLed>("Led2")})
    EXPECT_TRUE(control->isHidden()) << control->objectName().toStdString();
  // The time-out is left to SettingsFile's default here, which has to agree with the "100" that
  // Open passes.
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.ini")),
            SettingsFile("127.0.0.70", "127.0.0.72", "false", "100", "2", "false"));
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsManage"));
  // Page, state and tick count would all allow a ping again, which leaves the unticked box as the
  // reason for none.
  Seam().SetWorkState(wsIdle);
  const bool before = Control<TLed>("Led1")->LedOn();
  Seam().TimerTick();
  EXPECT_EQ(Control<TLed>("Led1")->LedOn(), before);
}

TEST_F(PingTest, SilentDeviceTimesOutAfterTheSetTimeOut) {
  // Opened with pings off, so none goes out before the silent network is in place; the click below
  // turns them on.
  Open("false", "300");
  SilentEchoNetwork silent;
  ASSERT_EQ(silent.Failure(), "");
  Control<QCheckBox>("cbPing")->click();
  // TimerTick returns only when the ping is over, so the counter rises only if events are handled
  // during the wait. At 20 ms, a 300 ms wait has room for about 15; asking for 5 allows for a slow
  // machine.
  int eventsWhileWaiting = 0;
  QTimer counter;
  QObject::connect(&counter, &QTimer::timeout, [&] { ++eventsWhileWaiting; });
  counter.start(20);
  const auto start = std::chrono::steady_clock::now();
  Seam().TimerTick();
  // 10 ms below the set 300, to allow for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
  EXPECT_EQ(Control<QLineEdit>("edPing")->text(), "Time out");
  // The LED that lit for this ping is not the green of an answer.
  EXPECT_EQ(Control<TLed>("Led2")->BrushColor(), QColor(255, 0, 0));
  EXPECT_GE(eventsWhileWaiting, 5);
}

// Debian 12 lets no group have the ICMP datagram socket: the pings go
// through the system's ping program, and the window says so.
TEST_F(PingTest, WhereNoEchoSocketIsAllowedThePingsGoThroughThePingProgram) {
  if (access("/bin/ping", X_OK) != 0) GTEST_SKIP() << "/bin/ping is not installed";
  Open("true");
  {
    // Lives for this one tick only; the block ends the restriction.
    NoEchoSockets noSockets;
    ASSERT_EQ(noSockets.Failure(), "");
    Seam().TimerTick();
  }
  EXPECT_TRUE(Control<QLineEdit>("edPing")->text().endsWith(" ms")) << Control<QLineEdit>("edPing")->text().toStdString();
  EXPECT_EQ(Control<QLineEdit>("edPing")->toolTip(), "Pinged through /bin/ping");
  EXPECT_TRUE(Control<QCheckBox>("cbPing")->isChecked());
  // The fallback is told in the tool tip alone: no notice appears and the box stays ticked, unlike
  // when no way to ping is left.
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(), "");
}

TEST_F(PingTest, WhereNoWayToPingIsAllowedThePingsStopWithOneNotice) {
  // No ping program either ([Ping] Program empty).
  WriteFileBytes(WorkingFile("QZexplorer.conf"), "[Ping]\r\nProgram=\r\n");
  Open("true");
  // Taken before the failing ping, to show later that the box the program unticks is not stored,
  // whereas an operator's click is.
  const std::string settings = ReadFileBytes(WorkingFile("QZexplorer.ini"));
  const bool ledBefore = Control<TLed>("Led1")->LedOn();
  {
    NoEchoSockets noSockets;
    ASSERT_EQ(noSockets.Failure(), "");
    Seam().TimerTick();
  }
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(),
            "Ping needs iputils-ping (/bin/ping) or net.ipv4.ping_group_range to include your group");
  EXPECT_FALSE(Control<QCheckBox>("cbPing")->isChecked());
  for (QWidget* control : std::initializer_list<QWidget*>{Control<QLineEdit>("edPing"), Control<TLed>("Led1"), Control<TLed>("Led2")})
    EXPECT_TRUE(control->isHidden()) << control->objectName().toStdString();
  EXPECT_EQ(Control<TLed>("Led1")->LedOn(), ledBefore);
  // No ping at the next ticks, and the operator's stored choice is untouched.
  Control<QLabel>("lbNotice")->clear();
  // With the notice cleared first, a second one would show.
  Seam().TimerTick();
  EXPECT_EQ(Control<TLed>("Led1")->LedOn(), ledBefore);
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(), "");
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.ini")), settings);
  // Ticked again, on a system that allows echoes: the pings resume.
  Control<QCheckBox>("cbPing")->click();
  // Program is still empty, so this answer has to come through an echo socket, allowed again since
  // the block above ended.
  Seam().TimerTick();
  EXPECT_NE(Control<TLed>("Led1")->LedOn(), ledBefore);
  EXPECT_TRUE(Control<QLineEdit>("edPing")->text().endsWith(" ms")) << Control<QLineEdit>("edPing")->text().toStdString();
}
