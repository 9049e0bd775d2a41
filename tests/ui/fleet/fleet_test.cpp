// The fleet watch through the real window against lab agents: states
// confirmed over polls, one desktop notification per change (a session bus
// of the test's own with a stand-in notification service), acknowledgement,
// the OnChange command, limits, the history of devices never selected, and
// no second stream of requests to the selected device.
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "capture.h"
#include "sockets.h"
#include "forged_trap.h"
#include "desktop_notifier.h"
#include "fleet_window.h"
#include "history_store.h"
#include "window_fixture.h"

using namespace qz::test;
using namespace qz::app;

namespace {

constexpr char kFleetLab[] = R"(
[127.0.0.244]
type = QZ120
firmware = SNMP station vers. 1.06
name = Hall 1
location = North
[127.0.0.245]
type = QZ300
firmware = SNMP station vers. 2.10
name = Hall 2
location = South
[127.0.0.246]
type = QZ120
firmware = SNMP station vers. 1.06
name = Rack 3
location = Roof
[127.0.0.248]
type = QZ999
firmware = SNMP station vers. 9.00
name = Odd one
location = Cellar
)";

const std::string kFleetList = kListHeader +
                               "127.0.0.244\tHall 1\tNorth\tQZ120\tSNMP station vers. 1.06 \r\n"
                               "127.0.0.245\tHall 2\tSouth\tQZ300\tSNMP station vers. 2.10 \r\n"
                               "127.0.0.246\tRack 3\tRoof\tQZ120\tSNMP station vers. 1.06 \r\n"
                               "127.0.0.248\tOdd one\tCellar\tQZ999\tSNMP station vers. 9.00 \r\n";

constexpr const char* kMainsA = "1.3.6.1.4.1.98361.3.2.1.0";  // QZ300's first LED
constexpr const char* kDoor = "1.3.6.1.4.1.98361.3.2.7.0";
constexpr const char* kQz120Power = "1.3.6.1.4.1.98361.2.2.1.0";

// What a stand-in of the desktop's notification service was sent.
class NotificationRecorder : public QDBusVirtualObject {
 public:
  explicit NotificationRecorder(QDBusConnection bus) : bus_(std::move(bus)) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() == "GetCapabilities") {
      connection.send(message.createReply(capabilities));
      return true;
    }
    if (message.member() != "Notify") return false;
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() >= 5) received.push_back({arguments[3].toString(), arguments[4].toString()});
    if (arguments.size() >= 7) urgencies.push_back(qdbus_cast<QVariantMap>(arguments[6]).value("urgency", -1).toInt());
    connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(received.size()))));
    return true;
  }
  std::vector<std::pair<QString, QString>> received;  // summary, body
  std::vector<int> urgencies;                          // the hint of each: 1 normal, 2 critical
  QStringList capabilities{"body"};

 private:
  QDBusConnection bus_;
};

// A session bus of the suite's own, the program's notifications going to it.
class SessionBus {
 public:
  SessionBus() {
    const std::string out = RunCommand("dbus-daemon --session --fork --print-address=1 --print-pid=1");
    const auto newline = out.find('\n');
    if (newline == std::string::npos) return;
    address_ = out.substr(0, newline);
    pid_ = std::atol(out.c_str() + newline + 1);
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(address_));
  }
  ~SessionBus() {
    if (pid_ > 0) RunCommand("kill " + std::to_string(pid_));
  }
  const std::string& Address() const { return address_; }

 private:
  std::string address_;
  long pid_ = 0;
};

class FleetTest : public WithSuiteLab<kFleetLab, WindowTest> {
 protected:
  static void SetUpTestSuite() {
    WithSuiteLab::SetUpTestSuite();
    bus_ = new SessionBus;
  }
  static void TearDownTestSuite() {
    delete bus_;
    WithSuiteLab::TearDownTestSuite();
  }
  void SetUp() override {
    WithSuiteLab::SetUp();
    if (bus_->Address().empty()) GTEST_SKIP() << "no dbus-daemon for a session bus of the test's own";
    standInBus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(bus_->Address()), "notification-stand-in"));
    ASSERT_TRUE(standInBus_->isConnected());
    recorder_ = std::make_unique<NotificationRecorder>(*standInBus_);
    ASSERT_TRUE(standInBus_->registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(standInBus_->registerVirtualObject("/org/freedesktop/Notifications", recorder_.get()));
  }
  void TearDown() override {
    window_.reset();
    if (standInBus_) {
      standInBus_->unregisterObject("/org/freedesktop/Notifications");
      standInBus_->unregisterService("org.freedesktop.Notifications");
      QDBusConnection::disconnectFromBus("notification-stand-in");
    }
  }
  // The window on the fleet's list with the conf given, the watch on, its
  // panel's own timer stopped (the fleet's cycles are run by the test).
  void Open(const std::string& conf, bool ping = false) {
    WriteFileBytes(WorkingFile("QZexplorer.conf"), "[Fleet]\r\nWatch = 1\r\nInterval = 3600\r\n" + conf);
    Start(SettingsFile("127.0.0.243", "127.0.0.249", "false", "100", "2", ping ? "true" : "false"), kFleetList, true);
    ASSERT_TRUE(WaitForWork("state Fill data"));
    Control<QTimer>("Timer")->stop();
    ASSERT_TRUE(WaitUntil([&] { return Fleet().CyclesDone() >= 1; }, 10000));  // the cycle at start
  }
  TFleetWatch& Fleet() const { return Seam().Fleet(); }
  void Poll(int cycles = 1) {
    for (int i = 0; i < cycles; ++i) {
      const int done = Fleet().CyclesDone();
      Fleet().PollNow();
      ASSERT_TRUE(WaitUntil([&] { return Fleet().CyclesDone() > done; }, 10000));
    }
    // The notification service's answers come back through the event loop.
    QTest::qWait(50);
  }
  const TFleetRow& Row(const std::string& address) const {
    for (const TFleetRow& row : Fleet().Rows())
      if (row.Device.Address == address) return row;
    static const TFleetRow none;
    ADD_FAILURE() << address << " is not a row of the fleet";
    return none;
  }
  // The notifications of changes, and of the states found needing attention
  // when first polled (a device an earlier test of the suite stopped is one).
  std::vector<std::pair<QString, QString>> Notifications(bool ofChanges = true) const {
    std::vector<std::pair<QString, QString>> told;
    for (const auto& notification : recorder_->received)
      if (notification.first.endsWith(" changed") == ofChanges) told.push_back(notification);
    return told;
  }
  std::vector<int> Urgencies(bool ofChanges = true) const {
    std::vector<int> told;
    for (size_t i = 0; i < recorder_->received.size() && i < recorder_->urgencies.size(); ++i)
      if (recorder_->received[i].first.endsWith(" changed") == ofChanges) told.push_back(recorder_->urgencies[i]);
    return told;
  }
  // The writes, acknowledgements and traps the history holds of a device, once all recorded is written.
  std::vector<qz::history::TWrite> HistoryWrites(const qz::history::TDeviceKey& device) const {
    Seam().FlushHistory();
    qz::history::TStoreSettings settings;
    settings.File = WorkingFile("QZhistory.db");
    qz::history::THistoryStore store(settings);
    EXPECT_EQ(store.Open(), "");
    return store.Writes(device, 0, INT64_MAX);
  }

  static inline SessionBus* bus_ = nullptr;
  std::unique_ptr<QDBusConnection> standInBus_;
  std::unique_ptr<NotificationRecorder> recorder_;
};

}  // namespace

TEST_F(FleetTest, AnAlarmIsToldOnceAfterTheConfirmCountAndAgainWhenAcknowledgedItEnds) {
  const LabValueGuard mainsA("127.0.0.245", kMainsA, 'i', "0");
  const LabValueGuard door("127.0.0.245", kDoor, 'i', "0");
  const std::string arguments = WorkingFile("on-change.txt");
  Open("OnChange = python3 -c \"import sys; open(sys.argv[1], 'a').write(repr(sys.argv[2:]) + chr(10))\" " +
       arguments + "\r\n");
  Poll();
  EXPECT_EQ(Row("127.0.0.245").Mark, TFleetMark::Normal);
  EXPECT_EQ(Row("127.0.0.248").Mark, TFleetMark::NoDescription);
  ASSERT_TRUE(SnmpSetValue("127.0.0.245", kMainsA, 'i', "1"));
  Poll();
  EXPECT_EQ(Row("127.0.0.245").Mark, TFleetMark::Normal) << "one poll is not yet a change";
  EXPECT_TRUE(Notifications().empty());
  Poll();
  EXPECT_EQ(Row("127.0.0.245").Mark, TFleetMark::Alarm);
  ASSERT_EQ(Notifications().size(), 1u);
  EXPECT_EQ(Notifications()[0].first, "1 device changed");
  EXPECT_EQ(Notifications()[0].second, "Hall 2 (QZ300): Mains A on");
  Poll();
  EXPECT_EQ(Notifications().size(), 1u);
  ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(arguments).find('\n') != std::string::npos; }, 10000));
  EXPECT_EQ(ReadFileBytes(arguments), "['127.0.0.245', 'Hall 2', 'QZ300', 'alarm', 'Mains A on']\n");

  // Acknowledged: another LED of the same alarm is not told; the end of it is.
  ASSERT_TRUE(Fleet().Acknowledge(1));
  ASSERT_TRUE(SnmpSetValue("127.0.0.245", kDoor, 'i', "1"));
  Poll(2);
  EXPECT_EQ(Notifications().size(), 1u);
  EXPECT_EQ(Row("127.0.0.245").LastAnswered->LitLeds, (std::vector<std::string>{"Mains A", "Door"}));
  ASSERT_TRUE(SnmpSetValue("127.0.0.245", kMainsA, 'i', "0"));
  ASSERT_TRUE(SnmpSetValue("127.0.0.245", kDoor, 'i', "0"));
  Poll(2);
  ASSERT_EQ(Notifications().size(), 2u);
  EXPECT_EQ(Notifications()[1].second, "Hall 2 (QZ300): Mains A off, Door off");
  // The alarm stays on the screen until dismissed; its end does not.
  EXPECT_EQ(Urgencies(), (std::vector<int>{2, 1}));
  EXPECT_FALSE(Row("127.0.0.245").Acknowledged);
  // The acknowledgement is in the history with the device's readings.
  const auto writes = HistoryWrites({"127.0.0.245", "Hall 2", "QZ300"});
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].Kind, qz::history::TWriteKind::Acknowledge);
  EXPECT_EQ(writes[0].Written, "alarm");
}

TEST_F(FleetTest, AFlappingLedRaisesNothingAndASilentDeviceIsNoAnswerAfterTheCount) {
  const LabValueGuard power("127.0.0.246", kQz120Power, 'i', "0");
  Open("Confirm = 2\r\n");
  Poll();
  for (const char* state : {"1", "0", "1", "0"}) {
    ASSERT_TRUE(SnmpSetValue("127.0.0.246", kQz120Power, 'i', state));
    Poll();
  }
  EXPECT_EQ(Row("127.0.0.246").Mark, TFleetMark::Normal);
  EXPECT_TRUE(Notifications().empty());

  lab_->StopDevice("127.0.0.248");
  Poll();
  EXPECT_EQ(Row("127.0.0.248").Mark, TFleetMark::NoDescription);
  Poll();
  EXPECT_EQ(Row("127.0.0.248").Mark, TFleetMark::NoAnswer);
  ASSERT_EQ(Notifications().size(), 1u);
  EXPECT_EQ(Notifications()[0].second, "Odd one (QZ999): no answer");
  // The table keeps what the device said last, and since when it is silent.
  auto* window = window_->findChild<TFleetWindow*>();
  ASSERT_EQ(window, nullptr) << "the window opens only when asked";
  window_->findChild<QAction*>("itmFleet")->trigger();
  auto* table = Control<QTableView>("tvFleet");
  const QString state = table->model()->index(3, TFleetTableModel::State).data().toString();
  EXPECT_TRUE(state.startsWith("no answer since ")) << state.toStdString();
  // Only what needs attention, and a filter by text.
  Control<QCheckBox>("cbFleetAttention")->setChecked(true);
  EXPECT_EQ(table->model()->rowCount(), 1);
  Control<QCheckBox>("cbFleetAttention")->setChecked(false);
  TypeText(Control<QLineEdit>("edFleetFilter"), "hall");
  EXPECT_EQ(table->model()->rowCount(), 2);
}

TEST_F(FleetTest, ALimitMarksTheValueInTheFleetAndThePanel) {
  Open("[Limits]\r\nQZ120/Temperature, C = -10..20\r\n");
  Poll();
  // The lab's 23.5 degrees: the panel's box is red, and both QZ120 rows are alarms.
  QLineEdit* box = nullptr;
  for (const auto& meas : Seam().Panel().DynMeas())
    if (meas.NameLabel && meas.NameLabel->text() == "Temperature, C") box = meas.ValueEdit;
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->styleSheet().contains("255, 160, 160")) << box->styleSheet().toStdString();
  EXPECT_TRUE(box->toolTip().contains("-10..20"));
  Seam().Refresh();
  for (const char* address : {"127.0.0.244", "127.0.0.246"}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(Row(address).Mark, TFleetMark::Alarm);
    ASSERT_TRUE(Row(address).LastAnswered);
    ASSERT_EQ(Row(address).LastAnswered->OutOfLimits.size(), 1u);
    EXPECT_EQ(Row(address).LastAnswered->OutOfLimits[0].Shown, "23.5");
  }
  EXPECT_EQ(Row("127.0.0.245").Mark, TFleetMark::Normal);
}

TEST_F(FleetTest, TheHistoryHoldsDevicesNeverSelectedAndTheSelectedOneIsNotAskedTwice) {
  UdpCapture capture;
  if (!capture.Unavailable().empty()) GTEST_SKIP() << capture.Unavailable();
  Open("");
  const size_t selectedBefore = capture.SentTo("127.0.0.244").size();
  const size_t otherBefore = capture.SentTo("127.0.0.245").size();
  Poll(2);
  QTest::qWait(100);
  EXPECT_EQ(capture.SentTo("127.0.0.244").size(), selectedBefore) << "the panel's readings stand for the selected device";
  EXPECT_EQ(capture.SentTo("127.0.0.245").size(), otherBefore + 2) << "a QZ300's objects go in one request a poll";
  Seam().FlushHistory();
  qz::history::TStoreSettings settings;
  settings.File = WorkingFile("QZhistory.db");
  qz::history::THistoryStore store(settings);
  ASSERT_EQ(store.Open(), "");
  const qz::history::TDeviceKey hall2{"127.0.0.245", "Hall 2", "QZ300"};
  EXPECT_EQ(store.Objects(hall2, qz::history::TSampleKind::Led).size(), 10u);
  EXPECT_EQ(store.Objects(hall2, qz::history::TSampleKind::Value).size(), 8u);
  // The cycle at start and two more, each with every LED and value.
  EXPECT_EQ(store.Rows(hall2, 0, INT64_MAX).size(), 3u * 18u);
}

TEST_F(FleetTest, TheWindowOpensAsItWasLeftAndEnterSelectsTheRow) {
  Open("Open = 1\r\n");
  auto* table = Control<QTableView>("tvFleet");
  ASSERT_TRUE(WaitUntil([&] { return table->isVisible(); }));
  EXPECT_TRUE(table->isColumnHidden(TFleetTableModel::Ping)) << "ping is off: its empty column takes no room";
  // Sorted by name, descending: Rack 3 comes first.
  table->sortByColumn(TFleetTableModel::Name, Qt::DescendingOrder);
  ASSERT_EQ(table->model()->index(0, TFleetTableModel::Name).data().toString(), "Rack 3");
  table->setCurrentIndex(table->model()->index(0, 0));
  QTest::keyClick(table, Qt::Key_Return);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  EXPECT_EQ(Seam().Devices().SelectedAddress(), "127.0.0.246");
  EXPECT_EQ(Control<QComboBox>("cbSysName")->currentText(), "Rack 3");
  // Minimised, the Fleet and Events windows come back when asked for.
  window_->findChild<QAction*>("itmEvents")->trigger();
  for (const auto& [name, action] : {std::pair{"FleetWindow", "itmFleet"}, std::pair{"EventsWindow", "itmEvents"}}) {
    auto* shown = window_->findChild<QWidget*>(name);
    ASSERT_NE(shown, nullptr) << name;
    shown->showMinimized();
    ASSERT_TRUE(shown->isMinimized()) << name;
    window_->findChild<QAction*>(action)->trigger();
    EXPECT_FALSE(shown->isMinimized()) << name;
    EXPECT_TRUE(shown->isVisible()) << name;
  }
  // Closed by the operator: not opened at the next start.
  window_->findChild<QWidget*>("FleetWindow")->close();
  EXPECT_NE(ReadFileBytes(WorkingFile("QZexplorer.conf")).find("Open = 0"), std::string::npos);
}

TEST_F(FleetTest, WithoutANotificationServiceItIsSaidOnceAndTheEventsStillTell) {
  const LabValueGuard mainsA("127.0.0.245", kMainsA, 'i', "0");
  standInBus_->unregisterService("org.freedesktop.Notifications");
  Open("Confirm = 1\r\n");
  for (const char* state : {"1", "0"}) {
    ASSERT_TRUE(SnmpSetValue("127.0.0.245", kMainsA, 'i', state));
    Poll();
    QTest::qWait(200);
  }
  window_->findChild<QAction*>("itmEvents")->trigger();
  auto* events = Control<QTreeWidget>("lvEvents");
  int unavailable = 0, changes = 0;
  for (int i = 0; i < events->topLevelItemCount(); ++i) {
    const QString text = events->topLevelItem(i)->text(2);
    unavailable += text.startsWith("Desktop notifications are not available") ? 1 : 0;
    changes += text.startsWith("Fleet: Mains A o") ? 1 : 0;
  }
  EXPECT_EQ(unavailable, 1);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(Notifications().empty());
}

// A trap is a prompt: the device is asked at once, and the state still comes
// from the device (confirmed by as many polls as any change, a second apart).
TEST_F(FleetTest, ATrapMakesTheFleetAskTheDeviceAtOnce) {
  const LabValueGuard mainsA("127.0.0.245", kMainsA, 'i', "0");
  Open("[Traps]\r\nAddress = 127.0.0.243\r\n");
  const uint16_t port = Seam().Traps().Port();
  ASSERT_NE(port, 0);
  Poll();  // the states at start confirmed
  ASSERT_TRUE(SnmpSetValue("127.0.0.245", kMainsA, 'i', "1"));
  const auto sendTrap = [&](const std::string& from) {
    int code = -1;
    RunCommand("snmptrap -M /nonexistent -m '' --clientaddr=" + from + " -v 2c -c kelvor 127.0.0.243:" +
                   std::to_string(port) + " 1 1.3.6.1.4.1.98361.0.1 " + kMainsA + " i 1",
               &code);
    return code;
  };
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(sendTrap("127.0.0.245"), 0);
  // Confirmed without waiting for the fleet's interval (an hour here).
  ASSERT_TRUE(WaitUntil([&] { return Row("127.0.0.245").Mark == TFleetMark::Alarm; }, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(4));
  WaitUntil([&] { return !Notifications().empty(); }, 2000);
  ASSERT_EQ(Notifications().size(), 1u);
  EXPECT_EQ(Notifications()[0].second, "Hall 2 (QZ300): Mains A on");
  // From an address not in the list: listed as unknown, nothing asked.
  const int cycles = Fleet().CyclesDone();
  ASSERT_EQ(sendTrap("127.0.0.247"), 0);
  window_->findChild<QAction*>("itmEvents")->trigger();
  auto* events = Control<QTreeWidget>("lvEvents");
  ASSERT_TRUE(WaitUntil([&] {
    for (int i = 0; i < events->topLevelItemCount(); ++i)
      if (events->topLevelItem(i)->text(1) == "127.0.0.247 (unknown)") return true;
    return false;
  }));
  EXPECT_EQ(Fleet().CyclesDone(), cycles);
  bool named = false;
  for (int i = 0; i < events->topLevelItemCount(); ++i)
    named |= events->topLevelItem(i)->text(2) ==
             "Trap 1.3.6.1.4.1.98361.0.1 (SNMPv2c): Mains A = 1 (1.3.6.1.4.1.98361.3.2.1.0)";
  EXPECT_TRUE(named);
  // The trap is marked in the device's history.
  const auto writes = HistoryWrites({"127.0.0.245", "Hall 2", "QZ300"});
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].Kind, qz::history::TWriteKind::Trap);
  EXPECT_EQ(writes[0].Object, "1.3.6.1.4.1.98361.0.1");
  EXPECT_EQ(writes[0].Written, "Mains A = 1 (1.3.6.1.4.1.98361.3.2.1.0)");
}

// A device's name is text wherever it goes: escaped where the service takes
// markup, as it is where it does not, never control characters or a page of it.
TEST_F(FleetTest, NotificationsCarryDeviceTextsAsText) {
  const QString name = QString("<b>Hall</b> <img src=file:///etc/passwd>\x07\u202Eevil");
  const QString shown = QString("<b>Hall</b> <img src=file:///etc/passwd>\uFFFD\uFFFDevil");
  struct Case {
    QStringList Capabilities;
    QString Body;
  } cases[] = {
      {{"body", "body-markup"}, shown.toHtmlEscaped()},
      {{"body"}, shown},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.Capabilities.join(",").toStdString());
    recorder_->capabilities = each.Capabilities;
    recorder_->received.clear();
    TDesktopNotifier notifier([](const QString&) {});
    notifier.Notify("1 device changed", name, true);
    notifier.Notify(QString(60000, 'x'), QString(60000, 'y'), true);
    ASSERT_TRUE(WaitUntil([&] { return recorder_->received.size() == 2; }));
    EXPECT_EQ(recorder_->received[0].second.toStdString(), each.Body.toStdString());
    EXPECT_LE(recorder_->received[1].first.size(), 200);
    EXPECT_LE(recorder_->received[1].second.size(), 1000);
  }
}

TEST_F(FleetTest, AStationInAlarmAtStartIsToldOnce) {
  const LabValueGuard mainsA("127.0.0.245", kMainsA, 'i', "0");
  ASSERT_TRUE(SnmpSetValue("127.0.0.245", kMainsA, 'i', "1"));
  Open("");
  Poll(2);
  ASSERT_TRUE(WaitUntil([&] { return !Notifications(false).empty(); }));
  QTest::qWait(100);
  ASSERT_EQ(Notifications(false).size(), 1u);
  EXPECT_TRUE(Notifications(false)[0].first.endsWith(" need attention") ||
              Notifications(false)[0].first == "1 device needs attention");
  EXPECT_TRUE(Notifications(false)[0].second.startsWith("Hall 2 (QZ300): alarm")) << Notifications(false)[0].second.toStdString();
  EXPECT_EQ(Urgencies(false), std::vector<int>{2});
  EXPECT_TRUE(Notifications().empty()) << "no change";
}

TEST_F(FleetTest, TrapsWithACommunityNotAcceptedAreCountedAndSaidOncePerSource) {
  Open("[Traps]\r\nAddress = 127.0.0.243\r\n");
  const int cycles = Fleet().CyclesDone();
  for (const char* from : {"127.0.0.245", "127.0.0.245", "127.0.0.245", "127.0.0.247"}) {
    int code = -1;
    RunCommand(std::string("snmptrap -M /nonexistent -m '' --clientaddr=") + from + " -v 2c -c wrong 127.0.0.243:" +
                   std::to_string(Seam().Traps().Port()) + " 1 1.3.6.1.4.1.98361.0.1",
               &code);
    ASSERT_EQ(code, 0);
  }
  ASSERT_TRUE(WaitUntil([&] { return Seam().Traps().Counts().WrongCommunity == 4; }));
  window_->findChild<QAction*>("itmEvents")->trigger();
  auto* events = Control<QTreeWidget>("lvEvents");
  const auto saidFor = [&] {
    QStringList said;
    for (int i = 0; i < events->topLevelItemCount(); ++i)
      if (events->topLevelItem(i)->text(2).startsWith("Trap with a community not accepted"))
        said << events->topLevelItem(i)->text(1);
    said.sort();
    return said;
  };
  ASSERT_TRUE(WaitUntil([&] { return saidFor().size() >= 2; }));
  QTest::qWait(100);
  EXPECT_EQ(saidFor(), (QStringList{"127.0.0.247 (unknown)", "Hall 2 (127.0.0.245)"}));
  EXPECT_EQ(Fleet().CyclesDone(), cycles) << "nothing is asked for a trap not accepted";
}

TEST_F(FleetTest, AnLedNeitherOffNorOnNeedsAttention) {
  const LabValueGuard door("127.0.0.245", kDoor, 'i', "0");
  ASSERT_TRUE(SnmpSetValue("127.0.0.245", kDoor, 'i', "2"));
  Open("");
  Poll();  // the state at start confirmed
  EXPECT_EQ(Row("127.0.0.245").Mark, TFleetMark::LedUnknown);
  window_->findChild<QAction*>("itmFleet")->trigger();
  auto* table = Control<QTableView>("tvFleet");
  const auto cell = [&](int column) { return table->model()->index(1, column); };
  EXPECT_EQ(cell(TFleetTableModel::State).data().toString(), "LED state unknown");
  EXPECT_EQ(cell(TFleetTableModel::Alarms).data().toString(), "Door state unknown");
  EXPECT_TRUE(cell(TFleetTableModel::State).data(TFleetTableModel::kAttentionRole).toBool());
  // Back to a state the LED knows: told as any change.
  ASSERT_TRUE(SnmpSetValue("127.0.0.245", kDoor, 'i', "0"));
  Poll(2);
  EXPECT_EQ(Row("127.0.0.245").Mark, TFleetMark::Normal);
  ASSERT_EQ(Notifications().size(), 1u);
  EXPECT_EQ(Notifications()[0].second, "Hall 2 (QZ300): Door off");
}

TEST_F(FleetTest, TheSelectedDevicesRowFollowsThePanelAndATrapAtOnce) {
  const LabValueGuard mainsA("127.0.0.245", kMainsA, 'i', "0");
  const LabValueGuard door("127.0.0.245", kDoor, 'i', "0");
  Open("[Traps]\r\nAddress = 127.0.0.243\r\n");
  ASSERT_NO_FATAL_FAILURE(Select(1));
  ASSERT_EQ(Row("127.0.0.245").Mark, TFleetMark::Normal);
  // One pass of the panel: the row says what the panel shows.
  ASSERT_TRUE(SnmpSetValue("127.0.0.245", kMainsA, 'i', "1"));
  Seam().Refresh();
  EXPECT_EQ(Row("127.0.0.245").Mark, TFleetMark::Alarm);
  ASSERT_TRUE(WaitUntil([&] { return Notifications().size() == 1; }));
  EXPECT_EQ(Notifications()[0].second, "Hall 2 (QZ300): Mains A on");
  // A trap from it: the pass of the panel it starts is told, with no other
  // pass to wait for (the panel's timer is stopped here).
  ASSERT_TRUE(SnmpSetValue("127.0.0.245", kDoor, 'i', "1"));
  int code = -1;
  RunCommand("snmptrap -M /nonexistent -m '' --clientaddr=127.0.0.245 -v 2c -c kelvor 127.0.0.243:" +
                 std::to_string(Seam().Traps().Port()) + " 1 1.3.6.1.4.1.98361.0.1 " + kDoor + " i 1",
             &code);
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(WaitUntil([&] { return Notifications().size() == 2; }));
  EXPECT_EQ(Notifications()[1].second, "Hall 2 (QZ300): Door on");
}

// Fifty traps a second from the selected device (within its rate) ask it
// once at once and once more at the refresh period's end, not once a trap.
TEST_F(FleetTest, AFloodOfTrapsFromTheSelectedDeviceAsksItOnceAPeriod) {
  Open("[Traps]\r\nAddress = 127.0.0.243\r\n");
  ASSERT_NO_FATAL_FAILURE(Select(1));
  // The agent's own count of the datagrams it received (snmpInPkts.0);
  // each reading of it is one more.
  const auto received = [] { return std::stoll(SnmpGetText("127.0.0.245", "1.3.6.1.2.1.11.1.0")); };
  const long long beforeRefresh = received();
  Seam().Refresh();
  const long long oneRefresh = received() - beforeRefresh - 1;
  ASSERT_GT(oneRefresh, 0);

  const std::string datagram = qz::test::TrapV2cDatagram("1.3.6.1.4.1.98361.0.1");
  const qz::TSocketHandle sender = BoundSocket(SOCK_DGRAM, "127.0.0.245", 0);
  ASSERT_NE(sender, qz::kNoSocket);
  const sockaddr_in to = IPv4Address("127.0.0.243", Seam().Traps().Port());
  const long long beforeFlood = received();
  // Sent from a timer of the window's loop, so that its idle work runs between them as it would.
  int sent = 0;
  QTimer sending;
  QObject::connect(&sending, &QTimer::timeout, [&] {
    if (sent++ < 100)
      qz::SendDatagram(sender, datagram.data(), datagram.size(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
  });
  sending.start(20);
  ASSERT_TRUE(WaitUntil([&] { return Seam().Traps().Counts().Accepted >= 90 && sent > 100; }));
  qz::CloseSocketHandle(sender);
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  WaitUntil([&] { return std::chrono::steady_clock::now() > settled; });
  EXPECT_LE(received() - beforeFlood - 1, oneRefresh) << "one refresh for " << Seam().Traps().Counts().Accepted << " traps";
}

TEST_F(FleetTest, AScanKeepsADownStationWatchedWithItsAcknowledgement) {
  Open("Confirm = 2\r\n");
  Poll();
  lab_->StopDevice("127.0.0.248");
  Poll(2);
  ASSERT_EQ(Row("127.0.0.248").Mark, TFleetMark::NoAnswer);
  const auto& rows = Fleet().Rows();
  const auto down = std::find_if(rows.begin(), rows.end(), [](const TFleetRow& row) { return row.Device.Address == "127.0.0.248"; });
  ASSERT_TRUE(Fleet().Acknowledge(static_cast<int>(down - rows.begin())));
  const size_t told = Notifications().size();

  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  Control<QPushButton>("btScan")->click();
  ASSERT_TRUE(WaitUntil([&] { return !Seam().Scan().Running() && Control<QPushButton>("btScan")->text() == "Scan"; }, 20000));
  // Right after the scan every row keeps its state, and the station down its acknowledgement.
  for (const TFleetRow& row : Fleet().Rows()) EXPECT_TRUE(row.Polled) << row.Device.Address;
  EXPECT_EQ(Row("127.0.0.248").Mark, TFleetMark::NoAnswer);
  EXPECT_TRUE(Row("127.0.0.248").Acknowledged);
  EXPECT_EQ(Fleet().Counts().Attention, 0);
  EXPECT_NE(ReadFileBytes(WorkingFile("QZdevices.cfg")).find("127.0.0.248\tOdd one"), std::string::npos);
  // Still watched, and not told again.
  Poll(2);
  EXPECT_EQ(Row("127.0.0.248").Mark, TFleetMark::NoAnswer);
  EXPECT_TRUE(Row("127.0.0.248").Acknowledged);
  EXPECT_EQ(Notifications().size(), told);
  // The Fleet window says what the scan saw.
  window_->findChild<QAction*>("itmFleet")->trigger();
  auto* table = Control<QTableView>("tvFleet");
  const QString state = table->model()->index(3, TFleetTableModel::State).data().toString();
  EXPECT_TRUE(state.startsWith("not found by the scan of ")) << state.toStdString();
  // Whole, beside its dot.
  EXPECT_GE(table->columnWidth(TFleetTableModel::State), table->fontMetrics().horizontalAdvance(state) + 14);
}

// At its first size the Fleet window shows every column, the ping's too:
// no row has to be scrolled to.
TEST_F(FleetTest, AtItsFirstSizeEveryColumnShows) {
  Open("Open = 1\r\n", true);
  auto* table = Control<QTableView>("tvFleet");
  ASSERT_TRUE(WaitUntil([&] { return table->isVisible(); }));
  EXPECT_FALSE(table->isColumnHidden(TFleetTableModel::Ping));
  QApplication::processEvents();
  EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
}

// A maintenance window started for the selected rows: shown in their state,
// kept in the conf, and a change in it is logged, marked, without a
// notification; the rows carry their tags, which the filter finds.
TEST_F(FleetTest, MaintenanceStartedForSelectedRowsHoldsTheirNotifications) {
  const LabValueGuard mainsA("127.0.0.245", kMainsA, 'i', "0");
  Open("[Tags]\r\nsouth wing = 127.0.0.245-127.0.0.246\r\n");
  Poll();
  window_->findChild<QAction*>("itmFleet")->trigger();
  auto* table = Control<QTableView>("tvFleet");
  ASSERT_FALSE(table->isColumnHidden(TFleetTableModel::Tags));
  TypeText(Control<QLineEdit>("edFleetFilter"), "south wing");
  ASSERT_EQ(table->model()->rowCount(), 2);
  table->sortByColumn(TFleetTableModel::Address, Qt::AscendingOrder);
  table->selectRow(0);  // 127.0.0.245, Hall 2
  ASSERT_EQ(table->model()->index(0, TFleetTableModel::Address).data().toString(), "127.0.0.245");
  EXPECT_EQ(table->model()->index(0, TFleetTableModel::Tags).data().toString(), "south wing");
  window_->findChild<TFleetWindow*>()->StartMaintenance(QDateTime::currentDateTime().addSecs(3600));
  EXPECT_NE(ReadFileBytes(WorkingFile("QZexplorer.conf")).find("Addresses=127.0.0.245"), std::string::npos)
      << ReadFileBytes(WorkingFile("QZexplorer.conf"));
  EXPECT_NE(Row("127.0.0.245").MaintenanceUntilMs, 0);
  EXPECT_EQ(Row("127.0.0.246").MaintenanceUntilMs, 0);
  const QString state = table->model()->index(0, TFleetTableModel::State).data().toString();
  EXPECT_TRUE(state.contains("(maintenance until ")) << state.toStdString();
  ASSERT_TRUE(SnmpSetValue("127.0.0.245", kMainsA, 'i', "1"));
  Poll(2);
  EXPECT_EQ(Row("127.0.0.245").Mark, TFleetMark::Alarm);
  EXPECT_TRUE(Notifications().empty());
  window_->findChild<QAction*>("itmEvents")->trigger();
  auto* events = Control<QTreeWidget>("lvEvents");
  bool marked = false;
  for (int i = 0; i < events->topLevelItemCount(); ++i)
    marked = marked || events->topLevelItem(i)->text(2) == "Fleet: Mains A on (maintenance)";
  EXPECT_TRUE(marked);
}
