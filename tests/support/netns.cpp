/*
 * Moves the calling thread into a fresh network namespace, where tests can change network settings
 * without touching the machine's. EnterTestNetwork stays there for good, while the two classes
 * keep a descriptor of the old namespace and return to it when destroyed, which must happen on the
 * same thread. On Windows the classes store a reason and do nothing else.
 */
#include "netns.h"

#ifdef _WIN32

namespace qz::test {

std::string NetworkNamespacesUnavailable() { return "a thread under wine cannot enter a network namespace"; }

void EnterTestNetwork() {}

SilentEchoNetwork::SilentEchoNetwork() : failure_(NetworkNamespacesUnavailable()) {}

SilentEchoNetwork::~SilentEchoNetwork() = default;

NoEchoSockets::NoEchoSockets() : failure_(NetworkNamespacesUnavailable()) {}

NoEchoSockets::~NoEchoSockets() = default;

}  // namespace qz::test

#else

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/capability.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace qz::test {
namespace {

// Enters a new network namespace with its loopback up; empty, or why not.
std::string EnterOwnNetwork(int& original, bool& entered) {
  // A namespace belongs to a thread, not to the process, hence thread-self; the open descriptor is
  // the way back for setns.
  original = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (original < 0 || unshare(CLONE_NEWNET) != 0)
    return std::string("cannot make a network namespace: ") + std::strerror(errno);
  // Set before the loopback is tried, so that a failure there still makes the destructors go back.
  entered = true;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  ioctl(fd, SIOCGIFFLAGS, &request);
  request.ifr_flags |= IFF_UP;
  const bool up = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  close(fd);
  return up ? std::string() : "cannot bring the namespace's loopback up";
}

std::string ReadSetting(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string NetworkNamespacesUnavailable() { return {}; }

void EnterTestNetwork() {
  const auto say = [](const std::string& why) {
    std::fprintf(stderr, "The tests run in this machine's network: %s\n", why.c_str());
  };
  if (geteuid() != 0) return say("not root");
  // A new namespace starts with the kernel's defaults, which differ from a
  // Debian machine's; the tests meet the machine's.
  std::vector<std::pair<std::string, std::string>> kept;
  // Read before the switch, because /proc/sys/net shows the settings of the reader's own
  // namespace.
  for (const char* setting : {"/proc/sys/net/ipv4/ping_group_range", "/proc/sys/net/ipv4/ip_unprivileged_port_start"})
    kept.emplace_back(setting, ReadSetting(setting));
  int original = -1;
  bool entered = false;
  const std::string failure = EnterOwnNetwork(original, entered);
  if (original >= 0) close(original);
  if (!failure.empty()) return say(failure);
  for (const auto& [path, value] : kept) std::ofstream(path) << value;
}

SilentEchoNetwork::SilentEchoNetwork() {
  failure_ = EnterOwnNetwork(original_, entered_);
  if (entered_) std::ofstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") << "1\n";
}

SilentEchoNetwork::~SilentEchoNetwork() {
  if (entered_) setns(original_, CLONE_NEWNET);
  if (original_ >= 0) close(original_);
}

NoEchoSockets::NoEchoSockets() {
  failure_ = EnterOwnNetwork(original_, entered_);
  // Without a namespace of its own, the write below would change the machine's setting.
  if (!failure_.empty()) return;
  // A range whose low end is above its high end holds no group, so ICMP datagram sockets are
  // refused to everyone; dropping CAP_NET_RAW closes the raw-socket route as well.
  std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "1 0\n";
  noRawSockets_ = std::make_unique<WithoutCapability>(CAP_NET_RAW);
  failure_ = noRawSockets_->Failure();
}

NoEchoSockets::~NoEchoSockets() {
  noRawSockets_.reset();
  if (entered_) setns(original_, CLONE_NEWNET);
  if (original_ >= 0) close(original_);
}

}  // namespace qz::test

#endif
