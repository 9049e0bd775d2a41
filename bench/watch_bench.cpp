// The watcher (qz-explorer watch, the program a service runs) at the size of
// a large fleet, in a network namespace of the benchmark's own with one
// responder standing for 10,000 QZ300s: each cycle's time beside its pacing
// floor (10,000 datagrams at the pacing's rate), the watcher's processor
// time a cycle and its resident memory over 30 cycles, read from outside
// (/proc), as a service manager sees it; then a scrape of its /metrics for
// the 10,000 devices beside the same body served as a plain file.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fleet_responder.h"
#include "netns.h"
#include "parallel_get.h"
#include "peers.h"

using namespace std::chrono;

namespace {

constexpr uint32_t kFirst = (127u << 24) | (1u << 16);  // 127.1.0.0
constexpr uint32_t kDevices = 10000;
constexpr int kCycles = 30;

std::string Address(uint32_t value) {
  return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 255) + "." +
         std::to_string((value >> 8) & 255) + "." + std::to_string(value & 255);
}

// The process's processor seconds (user and system) and resident kilobytes, from /proc.
std::pair<double, long> Usage(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::vector<std::string> values((std::istream_iterator<std::string>(fields)), std::istream_iterator<std::string>());
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double cpu = values.size() > 12 ? (std::stod(values[11]) + std::stod(values[12])) / ticks : 0;
  long pages = 0, resident = 0;
  std::ifstream("/proc/" + std::to_string(pid) + "/statm") >> pages >> resident;
  return {cpu, resident * sysconf(_SC_PAGESIZE) / 1024};
}

// One HTTP GET of path at 127.0.0.1:port; the body, and how long it took.
std::pair<std::string, double> Get(uint16_t port, const std::string& path) {
  const auto started = steady_clock::now();
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
      char buffer[65536];
      for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(got));
    }
  }
  close(fd);
  const double seconds = duration<double>(steady_clock::now() - started).count();
  const size_t body = answer.find("\r\n\r\n");
  return {body == std::string::npos ? std::string() : answer.substr(body + 4), seconds};
}

// A child's output goes nowhere: the figures are the benchmark's alone (and a log would only slow it).
void QuietOutput() {
  const int nowhere = open("/dev/null", O_WRONLY);
  if (nowhere < 0) return;
  dup2(nowhere, STDOUT_FILENO);
  dup2(nowhere, STDERR_FILENO);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The cycles the watcher has finished, from its metrics.
long CyclesOf(const std::string& metrics) {
  const size_t at = metrics.find("\nqz_watch_cycles_total ");
  return at == std::string::npos ? 0 : std::stol(metrics.substr(at + 23));
}

}  // namespace

int main() {
  qz::test::SilentEchoNetwork network;
  if (!network.Failure().empty()) {
    std::printf("watch figures skipped: %s\n", network.Failure().c_str());
    return 0;
  }
  qz::test::FleetResponder responder(std::string(QZ_SOURCE_DIR) + "/DeviceFiles/QZ300.par", kFirst, kDevices);
  if (!responder.Failure().empty()) {
    std::printf("watch figures skipped: %s\n", responder.Failure().c_str());
    return 0;
  }
  qz::test::ScratchDir folder("watch-bench");
  qz::test::WriteFileBytes(folder.File("QZexplorer.ini"), qz::test::SettingsFile("127.0.0.250", "127.0.0.250"));
  std::string list = ";-------- Machine generated file - DO NOT EDIT !!! -----\r\n";
  for (uint32_t i = 0; i < kDevices; ++i)
    list += Address(kFirst + i) + "\tUnit " + std::to_string(i) + "\tRack\tQZ300\tSNMP station vers. 2.10 \r\n";
  qz::test::WriteFileBytes(folder.File("QZdevices.cfg"), list);
  // Cycles back to back (the shortest interval), so that 30 take minutes, not a quarter of an hour.
  qz::test::WriteFileBytes(folder.File("QZexplorer.conf"),
                           "[Fleet]\r\nInterval = 5\r\n[Traps]\r\nReceive = 0\r\n[Watch]\r\nMetrics = 127.0.0.1:9387\r\n");
  const pid_t watcher = fork();
  if (watcher == 0) {
    QuietOutput();
    execl(QZ_EXPLORER_PROGRAM, QZ_EXPLORER_PROGRAM, "--workdir", folder.Path().c_str(), "watch",
          static_cast<char*>(nullptr));
    _exit(121);
  }
  const double floor = static_cast<double>(kDevices) / qz::snmp::kLanPacing.MaxPerSecond;
  std::vector<double> cycleSeconds, cpuPerCycle;
  long firstKb = 0, lastKb = 0;
  long cycles = 0;
  double cpuBefore = Usage(watcher).first;
  const auto deadline = steady_clock::now() + minutes(15);
  std::string metrics;
  while (cycles < kCycles + 1 && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(100));
    metrics = Get(9387, "/metrics").first;
    const long now = CyclesOf(metrics);
    if (now <= cycles) continue;
    cycles = now;
    const auto [cpu, kb] = Usage(watcher);
    const size_t at = metrics.find("\nqz_watch_cycle_seconds ");
    if (cycles > 1 && at != std::string::npos) {
      // The first cycle also starts the program and makes the history file.
      cycleSeconds.push_back(std::stod(metrics.substr(at + 24)));
      cpuPerCycle.push_back(cpu - cpuBefore);
    }
    cpuBefore = cpu;
    if (cycles == 1) firstKb = kb;
    lastKb = kb;
  }
  std::printf("watcher, %u QZ300s: a cycle %.2f s (median of %zu; slowest %.2f s) against a pacing floor of %.2f s, "
              "%.2f s of processor time a cycle (median), resident memory %ld MB after the first cycle and %ld MB "
              "after cycle %ld\n",
              kDevices, Median(cycleSeconds), cycleSeconds.size(),
              cycleSeconds.empty() ? 0 : *std::max_element(cycleSeconds.begin(), cycleSeconds.end()), floor,
              Median(cpuPerCycle), firstKb / 1024, lastKb / 1024, cycles);
  // The same body as a plain file served by a plain HTTP server beside it.
  std::vector<double> scrapes, plain;
  std::string body;
  for (int i = 0; i < 20; ++i) {
    auto [got, seconds] = Get(9387, "/metrics");
    body = std::move(got);
    scrapes.push_back(seconds);
  }
  qz::test::WriteFileBytes(folder.File("metrics.txt"), body);
  const pid_t server = fork();
  if (server == 0) {
    QuietOutput();
    execl("/usr/bin/python3", "python3", "-m", "http.server", "9388", "--bind", "127.0.0.1", "--directory",
          folder.Path().c_str(), static_cast<char*>(nullptr));
    _exit(121);
  }
  for (int i = 0; i < 100 && Get(9388, "/metrics.txt").first.empty(); ++i) std::this_thread::sleep_for(milliseconds(50));
  for (int i = 0; i < 20; ++i) plain.push_back(Get(9388, "/metrics.txt").second);
  std::printf("a scrape of /metrics for %u devices: %.0f ms (median of 20), %zu bytes; the same file from a plain "
              "HTTP server: %.0f ms\n",
              kDevices, Median(scrapes) * 1000, body.size(), Median(plain) * 1000);
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
  kill(watcher, SIGTERM);
  waitpid(watcher, nullptr, 0);
  return 0;
}
