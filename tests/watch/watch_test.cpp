// The watcher as a service runs it: `qz-explorer watch` without a display,
// nothing but a PATH, against the device lab; ended and refreshed by signals.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "peers.h"

using namespace qz::test;

namespace {

constexpr const char* kMainsA = "1.3.6.1.4.1.98361.3.2.1.0";  // the QZ300's first LED
constexpr const char* kList = ";-------- Machine generated file - DO NOT EDIT !!! -----\r\n";

std::string Listed(const std::string& address, const std::string& name, const std::string& type) {
  return address + "\t" + name + "\tSite\t" + type + "\tSNMP station vers. 2.10 \r\n";
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A working folder of the test's own: its settings (the scan range on a
// loopback address no one answers), conf and device list.
class WatchFolder {
 public:
  WatchFolder(const std::string& tag, const std::string& conf, const std::string& devices) : dir_(tag) {
    WriteFileBytes(dir_.File("QZexplorer.ini"), SettingsFile("127.0.0.250", "127.0.0.250", "false", "200", "1"));
    WriteFileBytes(dir_.File("QZexplorer.conf"), conf);
    WriteFileBytes(dir_.File("QZdevices.cfg"), kList + devices);
  }
  const std::string& Path() const { return dir_.Path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  ScratchDir dir_;
};

// `qz-explorer watch` in a folder, its standard error kept in a file of the
// folder; killed when the test ends without having stopped it.
class Watcher {
 public:
  explicit Watcher(const WatchFolder& folder, const std::string& logName = "watch.log",
                   std::vector<std::string> more = {}, std::vector<std::string> environment = {})
      : log_(folder.File(logName)) {
    environment.push_back("PATH=/usr/bin:/bin");
    pid_ = fork();
    if (pid_ == 0) {
      const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || dup2(out, STDERR_FILENO) < 0) _exit(120);
      std::vector<std::string> arguments = {QZ_EXPLORER_PROGRAM, "--workdir", folder.Path(), "watch"};
      arguments.insert(arguments.end(), more.begin(), more.end());
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (std::string& variable : environment) envp.push_back(variable.data());
      envp.push_back(nullptr);
      execve(QZ_EXPLORER_PROGRAM, argv.data(), envp.data());
      _exit(121);
    }
  }
  ~Watcher() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  pid_t Pid() const { return pid_; }
  std::string Log() const { return ReadFileBytes(log_); }
  bool WaitForLog(const std::string& part, int timeoutMs = 10000, size_t times = 1) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Count(Log(), part) < times) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  void Signal(int number) const { kill(pid_, number); }
  // Its exit status once it ended (-1 when a signal ended it, or it ran on past timeoutMs).
  int Ended(int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

// An SMTP server or an HTTP receiver on 127.0.0.1 (the test's own network),
// each message it took a file of its folder.
class AlertReceiver {
 public:
  AlertReceiver(const std::string& kind, int port) : kind_(kind), port_(port), dir_(kind) { Start(); }
  ~AlertReceiver() { Stop(); }
  AlertReceiver(const AlertReceiver&) = delete;
  AlertReceiver& operator=(const AlertReceiver&) = delete;

  void Start() {
    pid_ = fork();
    if (pid_ == 0) {
      const std::string script = std::string(QZ_SOURCE_DIR) + "/tests/support/alert_receivers.py";
      execl("/usr/bin/python3", "python3", script.c_str(), kind_.c_str(), std::to_string(port_).c_str(),
            dir_.Path().c_str(), static_cast<char*>(nullptr));
      _exit(121);
    }
    // Ready once it takes a connection.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      int code = -1;
      RunCommand("python3 -c \"import socket; socket.create_connection(('127.0.0.1', " + std::to_string(port_) +
                     "), 1).close()\" 2>/dev/null",
                 &code);
      if (code == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // What it took, in order.
  std::vector<std::string> Taken() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
      if (const std::string name = entry.path().filename().string();
          !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        names.push_back(name);
    std::sort(names.begin(), names.end());
    std::vector<std::string> taken;
    for (const std::string& name : names) taken.push_back(ReadFileBytes(dir_.File(name)));
    return taken;
  }
  bool WaitForTaken(size_t count, int timeoutMs = 10000) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Taken().size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  std::string kind_;
  int port_;
  ScratchDir dir_;
  pid_t pid_ = -1;
};

// The lab: a QZ300 with its first LED off and a QZ120 whose power supply
// is in alarm; 127.0.0.173 answers nothing.
constexpr char kLab[] =
    "[127.0.0.171]\ntype = QZ300\nfirmware = SNMP station vers. 2.10\nname = Hall\nlocation = A\n\n"
    "[127.0.0.172]\ntype = QZ120\nfirmware = SNMP station vers. 1.06\nname = Yard\nlocation = B\n"
    "set 1.3.6.1.4.1.98361.2.2.1.0 = 1\n";

class WatchTest : public WithSuiteLab<kLab, ::testing::Test> {};

}  // namespace

// --once is one cycle with poll's exit status and summary.
TEST_F(WatchTest, OnceGivesTheStatusesOfPoll) {
  const struct {
    std::string Devices;
    int Status;
    const char* Summary;
  } cases[] = {{Listed("127.0.0.171", "Hall", "QZ300"), 0, nullptr},
               {Listed("127.0.0.171", "Hall", "QZ300") + Listed("127.0.0.172", "Yard", "QZ120"), 1,
                "1 alarm of 2 devices\n"},
               {Listed("127.0.0.172", "Yard", "QZ120") + Listed("127.0.0.173", "Gone", "QZ120"), 2,
                "1 alarm, 1 no answer of 2 devices\n"}};
  for (const auto& c : cases) {
    const WatchFolder folder("watchonce", "", c.Devices);
    Watcher watcher(folder, "watch.log", {"--once"});
    EXPECT_EQ(watcher.Ended(), c.Status) << watcher.Log();
    const std::string log = watcher.Log();
    EXPECT_NE(log.find("Watching "), std::string::npos) << log;
    if (c.Summary) {
      EXPECT_NE(log.find(c.Summary), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find(" of "), std::string::npos) << log;
    }
    EXPECT_NE(log.find("Watch ended\n"), std::string::npos) << log;
  }
}

// A change is said once, when confirmed; a trap has the device polled at
// once; SIGTERM ends the watch with what it saw in the history.
TEST_F(WatchTest, AChangeIsLoggedOnceAndKeptInTheHistory) {
  const LabValueGuard mainsA("127.0.0.171", kMainsA, 'i', "0");
  ASSERT_TRUE(SnmpSetValue("127.0.0.171", kMainsA, 'i', "1"));
  const WatchFolder folder("watchchange",
                           "[Fleet]\r\nInterval = 3600\r\nConfirm = 1\r\n[Traps]\r\nAddress = 127.0.0.170\r\n",
                           Listed("127.0.0.171", "Hall", "QZ300"));
  Watcher watcher(folder);
  // The state at start, polled at once, needs the operator: said.
  ASSERT_TRUE(watcher.WaitForLog("Hall (127.0.0.171): Fleet: alarm when first polled\n")) << watcher.Log();
  const std::string log = watcher.Log();
  const size_t port = log.find("traps on UDP ");
  ASSERT_NE(port, std::string::npos) << log;
  ASSERT_TRUE(SnmpSetValue("127.0.0.171", kMainsA, 'i', "0"));
  const auto sendTrap = [&](const std::string& bindings) {
    int code = -1;
    RunCommand("snmptrap -M /nonexistent -m '' --clientaddr=127.0.0.171 -v 2c -c kelvor 127.0.0.170:" +
                   std::to_string(std::stoi(log.substr(port + 13))) + " 1 1.3.6.1.4.1.98361.0.1 " + bindings,
               &code);
    return code;
  };
  ASSERT_EQ(sendTrap(kMainsA + std::string(" i 0")), 0);
  // Not the interval's hour: the trap's poll confirms the change.
  ASSERT_TRUE(watcher.WaitForLog("Hall (127.0.0.171): Fleet: Mains A off", 5000)) << watcher.Log();
  EXPECT_TRUE(watcher.WaitForLog("Hall (127.0.0.171): Trap 1.3.6.1.4.1.98361.0.1 (SNMPv2c): Mains A = 0"))
      << watcher.Log();
  // What a device sends stays on its event's line.
  ASSERT_EQ(sendTrap("1.3.6.1.4.1.98361.9.9.0 s \"$(printf 'left\\nFleet: forged')\""), 0);
  EXPECT_TRUE(watcher.WaitForLog("= left Fleet: forged")) << watcher.Log();
  EXPECT_EQ(watcher.Log().find("\nFleet: forged"), std::string::npos) << watcher.Log();
  watcher.Signal(SIGTERM);
  EXPECT_EQ(watcher.Ended(), 0) << watcher.Log();
  EXPECT_EQ(Count(watcher.Log(), "Fleet: Mains A off"), 1u) << watcher.Log();
  EXPECT_NE(watcher.Log().find("Watch ended\n"), std::string::npos);
  // The history holds both polls of the device, and the events as logged.
  const std::string held = RunCommand(
      "python3 -c \"import sqlite3; c = sqlite3.connect('" + folder.File("QZhistory.db") +
      "'); print(c.execute('select count(*) from reading').fetchone()[0] > 0, "
      "c.execute(\\\"select count(*) from event_line where text like 'Fleet: Mains A off%'\\\").fetchone()[0])\"");
  EXPECT_EQ(held, "True 1\n");
}

// One watcher a working folder: a second says which runs and ends; once the
// first is gone, even killed, another starts.
TEST_F(WatchTest, OneWatcherAFolder) {
  const WatchFolder folder("watchlock", "", Listed("127.0.0.171", "Hall", "QZ300"));
  Watcher first(folder, "first.log");
  ASSERT_TRUE(first.WaitForLog("Watching 1 device")) << first.Log();
  Watcher second(folder, "second.log");
  EXPECT_EQ(second.Ended(), 3);
  EXPECT_EQ(second.Log(), "qz-explorer: another watcher (process " + std::to_string(first.Pid()) + " on " +
                              RunCommand("uname -n").substr(0, RunCommand("uname -n").size() - 1) +
                              ") watches this working folder; one is enough\n");
  first.Signal(SIGKILL);
  first.Ended();
  Watcher third(folder, "third.log");
  EXPECT_TRUE(third.WaitForLog("Watching 1 device")) << third.Log();
  third.Signal(SIGINT);
  EXPECT_EQ(third.Ended(), 0) << third.Log();
}

// SIGHUP reads the list again and polls what it names; settings that cannot
// be read leave the ones in use, and the watch goes on.
// The first cycle is under way when the signal comes (a silent device keeps
// it waiting its time-out): the new list is polled right after it.
TEST_F(WatchTest, SighupReadsTheListAgain) {
  const std::string before = Listed("127.0.0.171", "Hall", "QZ300") + Listed("127.0.0.173", "Gone", "QZ120");
  const WatchFolder folder("watchhup", "[Fleet]\r\nInterval = 3600\r\nConfirm = 1\r\n", before);
  Watcher watcher(folder);
  ASSERT_TRUE(watcher.WaitForLog("Watching 2 devices every 3600 s")) << watcher.Log();
  WriteFileBytes(folder.File("QZdevices.cfg"), kList + before + Listed("127.0.0.172", "Yard", "QZ120"));
  watcher.Signal(SIGHUP);
  ASSERT_TRUE(watcher.WaitForLog("read again: watching 3 devices\n")) << watcher.Log();
  EXPECT_TRUE(watcher.WaitForLog("Yard (127.0.0.172): Fleet: alarm when first polled\n")) << watcher.Log();
  std::filesystem::remove(folder.File("QZexplorer.ini"));
  watcher.Signal(SIGHUP);
  EXPECT_TRUE(watcher.WaitForLog("those in use are kept\n")) << watcher.Log();
  watcher.Signal(SIGTERM);
  EXPECT_EQ(watcher.Ended(), 0) << watcher.Log();
}

// Under systemd (Type=notify) the watcher says when it is ready and
// stopping, and tells the watchdog from its event loop that it lives.
TEST_F(WatchTest, TellsTheServiceManagerItIsReadyAndAlive) {
  const WatchFolder folder("watchnotify", "", Listed("127.0.0.171", "Hall", "QZ300"));
  const std::string socketPath = folder.File("notify");
  const int manager = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(manager, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(manager, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const timeval wait{5, 0};
  setsockopt(manager, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  Watcher watcher(folder, "watch.log", {}, {"NOTIFY_SOCKET=" + socketPath, "WATCHDOG_USEC=200000"});
  std::vector<std::string> heard;
  const auto hear = [&] {
    char message[256];
    const ssize_t size = recv(manager, message, sizeof message, 0);
    heard.push_back(size > 0 ? std::string(message, static_cast<size_t>(size)) : "(nothing)");
    return heard.back();
  };
  EXPECT_EQ(hear(), "READY=1");
  // The watchdog's time-out is 200 ms: it hears every 100 ms.
  EXPECT_EQ(hear(), "WATCHDOG=1");
  EXPECT_EQ(hear(), "WATCHDOG=1");
  watcher.Signal(SIGHUP);
  while (heard.back() == "WATCHDOG=1") hear();
  EXPECT_EQ(heard.back(), "RELOADING=1");
  EXPECT_EQ(hear(), "READY=1");
  watcher.Signal(SIGTERM);
  while (heard.back() != "(nothing)" && heard.back() != "STOPPING=1") hear();
  EXPECT_EQ(heard.back(), "STOPPING=1");
  EXPECT_EQ(watcher.Ended(), 0) << watcher.Log();
  close(manager);
}

// A confirmed change reaches each route that takes it once: one mail a
// cycle for the alarm, a webhook call for each change; a state the mail
// route is not for sends it nothing.
TEST_F(WatchTest, RoutesDeliverEachConfirmedChangeOnce) {
  const LabValueGuard mainsA("127.0.0.171", kMainsA, 'i', "0");
  ASSERT_TRUE(SnmpSetValue("127.0.0.171", kMainsA, 'i', "1"));
  const AlertReceiver mail("smtp", 2525);
  const AlertReceiver chat("http", 8080);
  const WatchFolder folder("watchroutes",
                           "[Fleet]\r\nInterval = 3600\r\nConfirm = 1\r\n[Traps]\r\nAddress = 127.0.0.170\r\n"
                           "[Route night]\r\nKind = mail\r\nServer = smtp://127.0.0.1:2525\r\nTls = off\r\n"
                           "From = qz@site\r\nTo = night@site\r\nStates = alarm\r\n"
                           "[Route chat]\r\nKind = webhook\r\nUrl = http://127.0.0.1:8080/hook\r\n"
                           "Template = QZ: {summary}\r\n",
                           Listed("127.0.0.171", "Hall", "QZ300"));
  Watcher watcher(folder);
  ASSERT_TRUE(mail.WaitForTaken(1)) << watcher.Log();
  ASSERT_TRUE(chat.WaitForTaken(1)) << watcher.Log();
  const std::string message = mail.Taken()[0];
  EXPECT_NE(message.find("Subject: QZ Explorer: Hall (127.0.0.171): alarm when first polled\r\n"), std::string::npos)
      << message;
  EXPECT_NE(message.find("To: night@site\r\n"), std::string::npos) << message;
  EXPECT_NE(chat.Taken()[0].find("\"text\": \"QZ: Hall (127.0.0.171): alarm when first polled\""), std::string::npos)
      << chat.Taken()[0];
  EXPECT_TRUE(watcher.WaitForLog("Route night: mail delivered (1 change)\n")) << watcher.Log();
  // Back to normal, told by a trap: the chat hears it, the mail route (alarms only) does not.
  ASSERT_TRUE(SnmpSetValue("127.0.0.171", kMainsA, 'i', "0"));
  const size_t port = watcher.Log().find("traps on UDP ");
  ASSERT_NE(port, std::string::npos);
  int code = -1;
  RunCommand("snmptrap -M /nonexistent -m '' --clientaddr=127.0.0.171 -v 2c -c kelvor 127.0.0.170:" +
                 std::to_string(std::stoi(watcher.Log().substr(port + 13))) + " 1 1.3.6.1.4.1.98361.0.1",
             &code);
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(chat.WaitForTaken(2)) << watcher.Log();
  EXPECT_NE(chat.Taken()[1].find("\"state\": \"normal\", \"was\": \"alarm\", \"what\": \"Mains A off\""),
            std::string::npos)
      << chat.Taken()[1];
  watcher.Signal(SIGTERM);
  EXPECT_EQ(watcher.Ended(), 0) << watcher.Log();
  EXPECT_EQ(mail.Taken().size(), 1u);
  EXPECT_EQ(chat.Taken().size(), 2u);
}

// A mail server that is down: said once, the mail kept and sent when it is
// back, once.
TEST_F(WatchTest, AMailServerThatWasDownGetsTheMailWhenItIsBack) {
  const LabValueGuard mainsA("127.0.0.171", kMainsA, 'i', "0");
  ASSERT_TRUE(SnmpSetValue("127.0.0.171", kMainsA, 'i', "1"));
  AlertReceiver mail("smtp", 2526);
  mail.Stop();
  const WatchFolder folder("watchdown",
                           "[Fleet]\r\nInterval = 3600\r\nConfirm = 1\r\n[Traps]\r\nReceive = 0\r\n"
                           "[Route night]\r\nKind = mail\r\nServer = smtp://127.0.0.1:2526\r\nTls = off\r\n"
                           "To = night@site\r\n",
                           Listed("127.0.0.171", "Hall", "QZ300"));
  Watcher watcher(folder);
  ASSERT_TRUE(watcher.WaitForLog("Route night: mail not delivered (the server refused the connection); it is tried "
                                 "again, for up to a day\n"))
      << watcher.Log();
  mail.Start();
  ASSERT_TRUE(mail.WaitForTaken(1, 20000)) << watcher.Log();
  EXPECT_TRUE(watcher.WaitForLog("Route night: mail delivered (1 change)\n")) << watcher.Log();
  watcher.Signal(SIGTERM);
  EXPECT_EQ(watcher.Ended(), 0) << watcher.Log();
  EXPECT_EQ(mail.Taken().size(), 1u);
  EXPECT_EQ(Count(watcher.Log(), "not delivered"), 1u) << watcher.Log();
}

// /metrics: what the last cycle saw, in the format scrapers read (promtool
// checks it), device texts escaped in the labels; only the address given is
// bound; a port already taken is said and the watch goes on.
TEST_F(WatchTest, MetricsServeTheLastCycle) {
  const WatchFolder folder("watchmetrics",
                           "[Fleet]\r\nInterval = 3600\r\nConfirm = 1\r\n[Traps]\r\nReceive = 0\r\n"
                           "[Watch]\r\nMetrics = 127.0.0.1:9387\r\n",
                           Listed("127.0.0.171", "Hall \"2\" \\ x", "QZ300") + Listed("127.0.0.173", "Gone", "QZ120"));
  Watcher watcher(folder);
  ASSERT_TRUE(watcher.WaitForLog("Metrics on http://127.0.0.1:9387/metrics\n")) << watcher.Log();
  const std::string scraped = folder.File("scraped");
  const std::string scrape = "python3 -c \"import urllib.request, sys; sys.stdout.write(urllib.request.urlopen("
                             "'http://127.0.0.1:9387/metrics', timeout=5).read().decode())\" >" + scraped;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadFileBytes(scraped).find("qz_device_up{") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    RunCommand(scrape);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string metrics = ReadFileBytes(scraped);
  EXPECT_NE(metrics.find("qz_device_up{address=\"127.0.0.171\",name=\"Hall \\\"2\\\" \\\\ x\",type=\"QZ300\"} 1\n"),
            std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("qz_device_up{address=\"127.0.0.173\",name=\"Gone\",type=\"QZ120\"} 0\n"), std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("qz_device_state{address=\"127.0.0.173\",name=\"Gone\",type=\"QZ120\",state=\"no answer\"} 1\n"),
            std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("qz_device_led{address=\"127.0.0.171\",name=\"Hall \\\"2\\\" \\\\ x\",type=\"QZ300\",caption="
                         "\"Mains A\"} 0\n"),
            std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("qz_watch_devices 2\n"), std::string::npos) << metrics;
  int code = -1;
  const std::string checked = RunCommand("promtool check metrics <" + scraped + " 2>&1", &code);
  EXPECT_EQ(code, 0) << checked;
  EXPECT_EQ(RunCommand("ss -Hltn 'sport = :9387' | awk '{print $4}'"), "127.0.0.1:9387\n");
  // The port is taken: said, and the watch goes on.
  const WatchFolder second("watchmetrics2",
                           "[Traps]\r\nReceive = 0\r\n[Watch]\r\nMetrics = 127.0.0.1:9387\r\n",
                           Listed("127.0.0.171", "Hall", "QZ300"));
  Watcher other(second);
  EXPECT_TRUE(other.WaitForLog("Watching 1 device")) << other.Log();
  EXPECT_NE(other.Log().find("[Watch] Metrics: 127.0.0.1:9387 cannot be listened on (Address already in use); the "
                             "watcher runs on without it\n"),
            std::string::npos)
      << other.Log();
}

// A device in a maintenance window is polled and its state logged, marked,
// but no route hears of it; still in alarm when the window ends, it is told then.
TEST_F(WatchTest, MaintenanceHoldsRoutesBackUntilItEnds) {
  const LabValueGuard mainsA("127.0.0.171", kMainsA, 'i', "0");
  ASSERT_TRUE(SnmpSetValue("127.0.0.171", kMainsA, 'i', "1"));
  const AlertReceiver chat("http", 8081);
  const auto utc = [](std::time_t at) {
    char text[32];
    std::tm parts{};
    gmtime_r(&at, &parts);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(text);
  };
  const std::time_t now = std::time(nullptr);
  const WatchFolder folder("watchmaintenance",
                           "[Fleet]\r\nInterval = 5\r\nConfirm = 1\r\n[Traps]\r\nReceive = 0\r\n"
                           "[Tags]\r\nhall = 127.0.0.171\r\n"
                           "[Maintenance works]\r\nTags = hall\r\nZone = UTC\r\nFrom = " + utc(now - 60) +
                               "\r\nTo = " + utc(now + 6) + "\r\n"
                           "[Maintenance wrong]\r\nFrom = 2026-12-20 22:00\r\nTo = 2026-12-20 21:00\r\n"
                           "[Maintenance nowhere]\r\nHours = 22:00-02:00\r\nZone = Mars/Olympus\r\n"
                           "[Route chat]\r\nKind = webhook\r\nUrl = http://127.0.0.1:8081/hook\r\n",
                           Listed("127.0.0.171", "Hall", "QZ300"));
  Watcher watcher(folder);
  ASSERT_TRUE(watcher.WaitForLog("Hall (127.0.0.171): Fleet: alarm when first polled (maintenance)\n")) << watcher.Log();
  EXPECT_NE(watcher.Log().find("[Maintenance wrong] To=2026-12-20 21:00 is not after From=2026-12-20 22:00: the "
                               "window is not used (QZexplorer.conf)\n"),
            std::string::npos)
      << watcher.Log();
  EXPECT_NE(watcher.Log().find("[Maintenance nowhere] Zone=Mars/Olympus is not a time zone this machine knows: the "
                               "window is not used (QZexplorer.conf)\n"),
            std::string::npos)
      << watcher.Log();
  // Nothing while the window lasts; the alarm once it has ended.
  std::this_thread::sleep_for(std::chrono::seconds(std::max<std::time_t>(0, now + 6 - std::time(nullptr))));
  EXPECT_TRUE(chat.Taken().empty());
  ASSERT_TRUE(chat.WaitForTaken(1, 12000)) << watcher.Log();
  EXPECT_NE(chat.Taken()[0].find("\"state\": \"alarm\", \"was\": null, \"what\": \"after maintenance\""),
            std::string::npos)
      << chat.Taken()[0];
  EXPECT_TRUE(watcher.WaitForLog("Hall (127.0.0.171): Fleet: alarm after maintenance\n")) << watcher.Log();
  watcher.Signal(SIGTERM);
  EXPECT_EQ(watcher.Ended(), 0) << watcher.Log();
  EXPECT_EQ(chat.Taken().size(), 1u);
}

// An escalating route hears of an alarm only once it has lasted its time,
// again each Every while it lasts, and of its clearing.
TEST_F(WatchTest, AnEscalatingRouteWaitsAndRepeatsUntilTheAlarmClears) {
  const LabValueGuard mainsA("127.0.0.171", kMainsA, 'i', "0");
  ASSERT_TRUE(SnmpSetValue("127.0.0.171", kMainsA, 'i', "1"));
  const AlertReceiver chat("http", 8082);
  const WatchFolder folder("watchescalate",
                           "[Fleet]\r\nInterval = 5\r\nConfirm = 1\r\n[Traps]\r\nReceive = 0\r\n"
                           "[Route duty]\r\nKind = webhook\r\nUrl = http://127.0.0.1:8082/hook\r\nAfter = 3s\r\n"
                           "Every = 3s\r\n",
                           Listed("127.0.0.171", "Hall", "QZ300"));
  const auto started = std::chrono::steady_clock::now();
  Watcher watcher(folder);
  ASSERT_TRUE(watcher.WaitForLog("Hall (127.0.0.171): Fleet: alarm when first polled\n")) << watcher.Log();
  ASSERT_TRUE(chat.WaitForTaken(1)) << watcher.Log();
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_NE(chat.Taken()[0].find("\"state\": \"alarm\", \"was\": null, \"what\": \"unacknowledged for 0 min\""),
            std::string::npos)
      << chat.Taken()[0];
  ASSERT_TRUE(chat.WaitForTaken(2)) << watcher.Log();
  ASSERT_TRUE(SnmpSetValue("127.0.0.171", kMainsA, 'i', "0"));
  ASSERT_TRUE(watcher.WaitForLog("Hall (127.0.0.171): Fleet: Mains A off")) << watcher.Log();
  // The clearing, sent because the alarm was; then nothing more.
  const auto cleared = [&] {
    const std::vector<std::string> taken = chat.Taken();
    return std::any_of(taken.begin(), taken.end(),
                       [](const std::string& json) { return json.find("\"state\": \"normal\"") != std::string::npos; });
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!cleared() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(cleared()) << watcher.Log();
  const size_t sent = chat.Taken().size();
  std::this_thread::sleep_for(std::chrono::seconds(4));
  EXPECT_EQ(chat.Taken().size(), sent);
  EXPECT_NE(chat.Taken().back().find("\"state\": \"normal\""), std::string::npos) << chat.Taken().back();
  watcher.Signal(SIGTERM);
  EXPECT_EQ(watcher.Ended(), 0) << watcher.Log();
}
