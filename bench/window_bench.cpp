// Figures of the real window: start-up to the first idle, peak memory and
// the processor time of an idle minute's sixth; the fill and refresh of a
// device of each sample type with the GETs they make; the longest wait of
// the window's thread while a scan asks a silent range, beside a bare
// window's; the same while twenty devices flood it with traps and the
// events list is open. The scan's own figures come from scan_bench.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <atomic>
#include <thread>

#include <QAction>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include "application.h"
#include "main_window.h"
#include "main_window_test_seam.h"
#include "gui.h"
#include "netns.h"
#include "peers.h"
#include "process_hooks.h"
#include "sockets.h"
#include "forged_trap.h"

using namespace std::chrono;

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void RunEventLoop(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

void StartUp(const std::string& folder) {
  std::filesystem::current_path(folder);
  qz::test::WriteFileBytes("QZexplorer.ini", qz::test::SettingsFile("127.0.0.1", "127.0.0.1"));
  const auto start = steady_clock::now();
  qz::app::TfrmMain window;
  bool idle = false;
  QObject::connect(window.findChild<QStatusBar*>("sbState"), &QStatusBar::messageChanged,
                   [&](const QString& text) { idle = text == "state Idle"; });
  window.show();
  while (!idle) RunEventLoop(1);
  const double startUp = duration<double, std::milli>(steady_clock::now() - start).count();
  const double cpuBefore = CpuSeconds();
  RunEventLoop(10000);
  std::printf("start-up to first idle: %.1f ms; peak memory %ld KiB; processor time over 10 s of idling: %.3f s\n",
              startUp, PeakKilobytes(), CpuSeconds() - cpuBefore);
}

void FillAndRefresh(const std::string& folder) {
  qz::test::DeviceLab lab(R"(
[127.0.0.81]
type = QZ120
firmware = SNMP station vers. 1.06
[127.0.0.82]
type = QZ300
firmware = SNMP station vers. 2.10
[127.0.0.83]
type = QZ50
firmware = SNMP station vers. 1.10
)");
  for (auto [address, type] : {std::pair{"127.0.0.81", "QZ120"}, std::pair{"127.0.0.82", "QZ300"},
                               std::pair{"127.0.0.83", "QZ50"}}) {
    std::filesystem::current_path(folder);
    qz::test::WriteFileBytes("QZexplorer.ini", qz::test::SettingsFile("127.0.0.80", "127.0.0.84"));
    std::ofstream("QZdevices.cfg", std::ios::binary)
        << ";\r\n" << address << "\tname\tloc\t" << type << "\tSNMP station vers. 1.06 \r\n";
    qz::app::TfrmMain window;
    window.show();
    RunEventLoop(300);
    long before = lab.RequestsServed();
    auto start = steady_clock::now();
    qz::app::TfrmMainTestSeam(window).Fill();
    const double fill = duration<double, std::milli>(steady_clock::now() - start).count();
    const long fillGets = lab.RequestsServed() - before;
    before = lab.RequestsServed();
    start = steady_clock::now();
    qz::app::TfrmMainTestSeam(window).Refresh();
    const double refresh = duration<double, std::milli>(steady_clock::now() - start).count();
    std::printf("%-6s fill %.1f ms with %ld GETs; refresh %.1f ms with %ld GETs\n", type, fill, fillGets, refresh,
                lab.RequestsServed() - before);
  }
}

// A QZ300 one long link away (the delaying relay): the fill and refresh with
// one object per request and with 28, beside the floor of one round trip.
void FillAndRefreshFarAway(const std::string& folder) {
  qz::test::DeviceLab lab(R"(
[127.0.0.86]
type = QZ300
firmware = SNMP station vers. 2.10
)");
  for (const int roundTripMs : {20, 80}) {
    const std::string ready = folder + "/relay-ready";
    std::remove(ready.c_str());
    const long relay = qz::test::StartBackgroundReady(
        "python3 " + qz::test::ShellQuoted(std::string(QZ_SOURCE_DIR) + "/tests/support/delay_relay.py") +
            " 127.0.0.87 127.0.0.86 " + std::to_string(roundTripMs) + " " + qz::test::ShellQuoted(ready),
        ready);
    for (const int objects : {1, 28}) {
      std::filesystem::current_path(folder);
      qz::test::WriteFileBytes("QZexplorer.ini", qz::test::SettingsFile("127.0.0.80", "127.0.0.88", "false", "1000"));
      std::ofstream("QZexplorer.conf", std::ios::binary) << "[Panel]\r\nObjectsPerRequest=" << objects << "\r\n";
      std::ofstream("QZdevices.cfg", std::ios::binary)
          << ";\r\n127.0.0.87\tname\tloc\tQZ300\tSNMP station vers. 2.10 \r\n";
      qz::app::TfrmMain window;
      window.show();
      RunEventLoop(2000);
      auto start = steady_clock::now();
      qz::app::TfrmMainTestSeam(window).Fill();
      const double fill = duration<double, std::milli>(steady_clock::now() - start).count();
      start = steady_clock::now();
      qz::app::TfrmMainTestSeam(window).Refresh();
      const double refresh = duration<double, std::milli>(steady_clock::now() - start).count();
      std::printf("QZ300 at a %d ms round trip, %2d object(s) a request: fill %.0f ms, refresh %.0f ms "
                  "(one round trip: %d ms)\n",
                  roundTripMs, objects, fill, refresh, roundTripMs);
    }
    qz::test::StopBackground(relay);
  }
  std::remove("QZexplorer.conf");
}

// How long the window's thread goes without running a 10 ms timer while a
// scan asks a silent /24, beside a bare window's over the same time: what
// the tests only bound by a second.
constexpr int kWatchedMs = 3000;

milliseconds BareWindowsLongestWait() {
  QWidget window;
  window.resize(600, 400);
  window.show();
  const qz::test::TimerGapWatch watch;
  RunEventLoop(kWatchedMs);
  return watch.Longest();
}

void WaitDuringAScan(const std::string& folder, milliseconds bare) {
  std::filesystem::current_path(folder);
  qz::test::WriteFileBytes("QZexplorer.ini", qz::test::SettingsFile("127.0.1.0", "127.0.1.254", "false", "5000", "2"));
  std::remove("QZdevices.cfg");
  qz::app::TfrmMain window;
  window.show();
  window.findChild<QTabWidget*>("PageControl")->setCurrentWidget(window.findChild<QWidget*>("tsSettings"));
  auto* scanButton = window.findChild<QPushButton*>("btScan");
  auto* scanText = window.findChild<QLineEdit*>("edScanIP");
  scanButton->click();
  while (!scanText->text().startsWith("Asked ")) RunEventLoop(1);
  const qz::test::TimerGapWatch watch;
  RunEventLoop(kWatchedMs);
  const milliseconds scanning = watch.Longest();
  scanButton->click();
  std::printf("longest wait of the window's thread while a scan asks a silent /24: %lld ms (a bare window: %lld ms)\n",
              static_cast<long long>(scanning.count()), static_cast<long long>(bare.count()));
}

// Twenty listed devices each sending fifty traps a second (within their
// rate: a thousand a second in all) with View > Events open: the window's
// longest wait, beside a bare window's, and what it showed. The selected
// device, one of them, answers (a silent one holds the window for its
// time-out at each refresh, traps or not).
void WaitDuringATrapFlood(const std::string& folder, milliseconds bare) {
  constexpr int kSources = 20;
  constexpr int kSeconds = 5;
  const qz::test::DeviceLab lab(R"(
[127.0.2.1]
type = QZ300
firmware = SNMP station vers. 2.10
)");
  std::filesystem::current_path(folder);
  qz::test::WriteFileBytes("QZexplorer.ini", qz::test::SettingsFile("127.0.2.1", "127.0.2.20"));
  qz::test::WriteFileBytes("QZexplorer.conf", "[Traps]\r\nAddress = 127.0.2.250\r\n");
  std::string list = ";\r\n";
  for (int i = 1; i <= kSources; ++i) list += "127.0.2." + std::to_string(i) + "\tStation " + std::to_string(i) + "\tHall\tQZ300\tSNMP station vers. 2.10 \r\n";
  qz::test::WriteFileBytes("QZdevices.cfg", list);
  qz::app::TfrmMain window;
  window.show();
  RunEventLoop(500);
  const uint16_t port = qz::app::TfrmMainTestSeam(window).Traps().Port();
  window.findChild<QAction*>("itmEvents")->trigger();
  RunEventLoop(300);  // the list shown: what is watched is the flood, not the opening
  const std::string datagram = qz::test::TrapV2cDatagram(
      "1.3.6.1.4.1.98361.0.1", {{"1.3.6.1.4.1.98361.3.2.1.0", "1", qz::snmp::berInteger},
                                {"1.3.6.1.4.1.98361.3.2.7.0", "0", qz::snmp::berInteger}});
  std::atomic<bool> done{false};
  std::thread sender([&] {
    std::vector<qz::TSocketHandle> sockets;
    for (int i = 1; i <= kSources; ++i) sockets.push_back(qz::test::BoundSocket(SOCK_DGRAM, "127.0.2." + std::to_string(i), 0));
    const sockaddr_in to = qz::test::IPv4Address("127.0.2.250", port);
    const auto start = steady_clock::now();
    for (int tick = 0; tick < kSeconds * 50; ++tick) {
      for (const qz::TSocketHandle socket : sockets)
        qz::SendDatagram(socket, datagram.data(), datagram.size(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
      std::this_thread::sleep_until(start + milliseconds(20 * (tick + 1)));
    }
    for (const qz::TSocketHandle socket : sockets) qz::CloseSocketHandle(socket);
    done = true;
  });
  const qz::test::TimerGapWatch watch;
  while (!done) RunEventLoop(10);
  RunEventLoop(200);
  const milliseconds flooded = watch.Longest();
  sender.join();
  const auto counts = qz::app::TfrmMainTestSeam(window).Traps().Counts();
  std::printf("longest wait of the window's thread while %d devices send 50 traps a second each for %d s with "
              "View > Events open: %lld ms (a bare window: %lld ms); %llu traps taken, %llu over their rate\n",
              kSources, kSeconds, static_cast<long long>(flooded.count()), static_cast<long long>(bare.count()),
              static_cast<unsigned long long>(counts.Accepted), static_cast<unsigned long long>(counts.OverRate));
  std::remove("QZexplorer.conf");
}

}  // namespace

int main(int argc, char** argv) {
  qz::test::EnterTestNetwork();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication application(argc, argv);
  const qz::app::TProcessHooks hooks;
  qz::test::ScratchDir folder("bench");
  std::filesystem::copy(std::string(QZ_SOURCE_DIR) + "/DeviceFiles", folder.File("DeviceFiles"));
  StartUp(folder.Path());
  if (const std::string why = qz::test::SnmpPeersUnavailable(); !why.empty()) {
    std::printf("fill and scan figures skipped: %s\n", why.c_str());
    return 0;
  }
  FillAndRefresh(folder.Path());
  FillAndRefreshFarAway(folder.Path());
  const milliseconds bare = BareWindowsLongestWait();
  WaitDuringAScan(folder.Path(), bare);
  WaitDuringATrapFlood(folder.Path(), bare);
  return 0;
}
