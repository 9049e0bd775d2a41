// ICMP echo against the loopback interface, and against a namespace of the
// test's own where echoes get no answer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "echo_filter.h"
#include "ping_program.h"
#endif

#include <gtest/gtest.h>

#include "echo_engine.h"
#include "netns.h"
#include "socket_platform.h"
#include "sockets.h"
#include "waits.h"

using namespace qz::icmp;
using namespace std::chrono_literals;

namespace {

constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kEchoReply = 0;

// Every ICMP echo request on the loopback interface, as a raw socket sees it.
class RequestCapture {
 public:
  // The socket collects packets from construction on, so a capture has to exist before the Ping
  // whose request it should show.
  RequestCapture() : handle_(qz::OpenSocket(AF_INET, SOCK_RAW, IPPROTO_ICMP)) {}
  ~RequestCapture() { qz::CloseSocketHandle(handle_); }
  // Drains what has queued up and returns once 50 ms pass without a packet, so each call costs at
  // least that wait.
  std::vector<std::string> RequestData() {
    std::vector<std::string> data;
    while (qz::WaitForSocket(handle_, qz::TSocketWait::Readable, 50) > 0) {
      uint8_t buffer[2048];
      const long n = qz::ReceiveBytes(handle_, buffer, sizeof buffer);
      // The low four bits of the first octet count 32-bit words: 0x45 gives 5 * 4 = 20 octets of
      // IP header.
      const size_t header = static_cast<size_t>(buffer[0] & 0x0F) * 4;
      // Loopback delivers the replies to this socket too, and the type check drops them. An echo
      // with 56 octets of data arrives as 84 octets, and its data starts at octet 28.
      if (n >= static_cast<long>(header + 8) && buffer[header] == kEchoRequest)
        data.emplace_back(reinterpret_cast<char*>(buffer) + header + 8, static_cast<size_t>(n) - header - 8);
    }
    return data;
  }

 private:
  qz::TSocketHandle handle_;
};

class EchoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests of this fixture need no
    // check for root themselves.
    if (!qz::test::MayUsePrivilegedPorts()) GTEST_SKIP() << "needs root for raw ICMP sockets and network namespaces";
    pinger_.PingMsg = "ping";
    pinger_.Size = 56;
    pinger_.Timeout = 1000;
    pinger_.OnEchoRequest = [this] { events_ += "request;"; };
    pinger_.OnEchoReply = [this](int status) { events_ += "reply " + std::to_string(status) + ";"; };
    pinger_.OnEchoError = [this](const std::string& message) { events_ += "error " + message + ";"; };
  }
  TEchoEngine pinger_;
  // The callbacks append here in the order they fire, so one string comparison checks which events
  // came, how often and in what order.
  std::string events_;
};

}  // namespace

TEST_F(EchoTest, LoopbackAnswers) {
  RequestCapture capture;
  pinger_.SetAddress("127.0.0.1");
  EXPECT_EQ(pinger_.Ping(), 1);
  EXPECT_EQ(events_, "request;reply 1;");
  EXPECT_EQ(pinger_.ReplyIP(), "127.0.0.1");
  EXPECT_EQ(pinger_.ReplyStatus(), 0);
  EXPECT_EQ(pinger_.ReplySize(), 56);
  // The round trip is in whole milliseconds and loopback usually takes less than one, so 0 is a
  // valid result.
  EXPECT_GE(pinger_.ReplyRTT(), 0);
  EXPECT_LT(pinger_.ReplyRTT(), 1000);
  // The message is shorter than Size and gets padded with blanks: 4 characters and 52 blanks make
  // 56.
  const std::string expected = "ping" + std::string(52, ' ');
  EXPECT_EQ(pinger_.RequestData(), expected);
  const auto seen = capture.RequestData();
  // A raw socket also sees the echo requests of other programs, so the test searches for ours and
  // doesn't expect it to be the only one.
  EXPECT_NE(std::find(seen.begin(), seen.end(), expected), seen.end());
}

TEST_F(EchoTest, LongMessageIsCutToSize) {
  RequestCapture capture;
  pinger_.SetAddress("127.0.0.2");
  pinger_.PingMsg = "pingpong-and-more";
  // Of the 17 characters in the message only the first 8 go out, both in what the engine reports
  // and on the wire.
  pinger_.Size = 8;
  EXPECT_EQ(pinger_.Ping(), 1);
  EXPECT_EQ(pinger_.RequestData(), "pingpong");
  const auto seen = capture.RequestData();
  EXPECT_NE(std::find(seen.begin(), seen.end(), "pingpong"), seen.end());
  EXPECT_EQ(pinger_.ReplyIP(), "127.0.0.2");
}

TEST_F(EchoTest, SilentTargetTimesOut) {
  if (const std::string why = qz::test::NetworkNamespacesUnavailable(); !why.empty()) GTEST_SKIP() << why;
  qz::test::SilentEchoNetwork silent;
  ASSERT_EQ(silent.Failure(), "");
  pinger_.SetAddress("127.0.0.1");
  pinger_.Timeout = 300;
  int waits = 0;
  // Counts how often the engine calls back during the wait. Five calls in 300 ms mean that the
  // caller gets a turn about every 60 ms or more often.
  pinger_.WhileWaiting = [&] { ++waits; };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(pinger_.Ping(), 0);
  // The bound is 10 ms below the timeout to allow for clock and timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);
  EXPECT_EQ(pinger_.ErrorString(), "Request timed out");
  EXPECT_EQ(pinger_.LastError(), 11010);
  // A timeout fires the error event first and then still the reply event, with status 0, so a
  // listener to OnEchoReply hears of failures as well.
  EXPECT_EQ(events_, "request;error Request timed out;reply 0;");
  EXPECT_GE(waits, 5);
}

TEST_F(EchoTest, StrayEchoRepliesAreNotOurs) {
  if (const std::string why = qz::test::NetworkNamespacesUnavailable(); !why.empty()) GTEST_SKIP() << why;
  qz::test::SilentEchoNetwork silent;
  ASSERT_EQ(silent.Failure(), "");
  pinger_.SetAddress("127.0.0.1");
  pinger_.Timeout = 400;
  // Started after the silent network is set up, because a new thread inherits the network
  // namespace of the thread that creates it.
  std::thread stranger([] {
    // Another program's traffic: echo replies with other numbers.
    const qz::TSocketHandle handle = qz::OpenSocket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    const sockaddr_in to = qz::test::IPv4Address("127.0.0.1", 0);
    // Ten replies 20 ms apart take about 200 ms, so they arrive while the engine is still within
    // its 400 ms wait.
    for (int i = 0; i < 10; ++i) {
      // Octets 4 and 5 hold the identifier, 0x1200 to 0x1209 over the loop, and octets 6 and 7 the
      // sequence 1.
      uint8_t reply[16] = {kEchoReply, 0, 0, 0, 0x12, static_cast<uint8_t>(i), 0, 1};
      qz::SendDatagram(handle, reply, sizeof reply, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      std::this_thread::sleep_for(20ms);
    }
    qz::CloseSocketHandle(handle);
  });
  // EXPECT and not ASSERT: a return from here would destroy a thread that is still joinable, which
  // ends the program.
  EXPECT_EQ(pinger_.Ping(), 0);
  stranger.join();
}

TEST_F(EchoTest, BlankAddressSendsNothing) {
  // A long timeout, so that an engine that waited for an answer to a blank address would stand out
  // in the time check below.
  pinger_.Timeout = 5000;
  for (const char* address : {"", "  \t "}) {
    events_.clear();
    pinger_.SetAddress(address);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pinger_.Ping(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, qz::test::kBlockingWait);
    EXPECT_EQ(pinger_.ErrorString(), "Blank address");
    // No "request;" comes first, which shows that the engine gave up before it reported an echo as
    // sent.
    EXPECT_EQ(events_, "error Blank address;reply 0;");
  }
}

TEST_F(EchoTest, AddressesAndTheirResolution) {
  pinger_.SetAddress("localhost");
  EXPECT_EQ(pinger_.Ping(), 1);
  EXPECT_TRUE(pinger_.AddressResolved());
  // Setting the same address again keeps the earlier resolution, while a different one, as in the
  // next step, discards it.
  pinger_.SetAddress("localhost");
  EXPECT_TRUE(pinger_.AddressResolved());
  pinger_.SetAddress("127.0.0.1");
  EXPECT_FALSE(pinger_.AddressResolved());
  pinger_.SetAddress("no host here!");
  EXPECT_EQ(pinger_.Ping(), 0);
  // rfind with position 0 tests for a prefix only. What follows the dash is left open and shown if
  // the check fails.
  EXPECT_EQ(pinger_.ErrorString().rfind("Unable to resolve no host here! - ", 0), 0u) << pinger_.ErrorString();
  pinger_.SetAddress("::1");
  EXPECT_EQ(pinger_.Ping(), 0);
  EXPECT_EQ(pinger_.ErrorString(), "IPv6 not available");
}

// Which ICMP socket Linux lets a user have.
#ifndef _WIN32

TEST(Echo, WithoutAnIcmpSocketTheEchoFails) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // Giving up root can't be undone, so it happens in a child. Its exit status tells the result: 0
  // the echo failed as expected, 1 it was answered, 2 the set-up failed, 3 datagram sockets are
  // open to all. _exit keeps the child from running the parent's test clean-up.
  const pid_t child = fork();
  if (child == 0) {
    // An unprivileged user outside net.ipv4.ping_group_range has neither socket.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // Probed after the change of user, since the permission depends on the group the process has
    // now.
    const int probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (probe >= 0) _exit(3);
    TEchoEngine engine;
    // Without this the engine could still get an answer through the ping program, and the missing
    // sockets would not show as an error.
    engine.PingProgram.clear();
    engine.SetAddress("127.0.0.1");
    const int result = engine.Ping();
    const std::string text = engine.ErrorString();
    if (write(pipeFds[1], text.data(), text.size()) < 0) _exit(2);
    _exit(result == 0 ? 0 : 1);
  }
  // The parent has to close its copy of the write end, or read would block forever when the child
  // exits without writing.
  close(pipeFds[1]);
  // Zero-filled, and read leaves the last octet alone, so the text stays terminated for
  // EXPECT_STREQ.
  char text[128] = {};
  ASSERT_GE(read(pipeFds[0], text, sizeof text - 1), 0);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "this system lets every user open ICMP datagram sockets";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_STREQ(text, "Unable to get IPv4 ICMP handle");
}

namespace {

// Runs body in a child process inside a network namespace of its own, its
// loopback up. Gives the child's exit status (body's, or 2 when the set-up
// failed) and the text body gave.
std::pair<int, std::string> RunInOwnNetwork(const std::function<std::pair<int, std::string>()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {2, "no pipe"};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    // Done in the child, so the test process keeps its own network and the new one goes away with
    // the child.
    if (unshare(CLONE_NEWNET) != 0) _exit(2);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    // The present flags are read first, so that setting IFF_UP leaves the others as they are. A
    // new namespace starts with its loopback down.
    ioctl(fd, SIOCGIFFLAGS, &request);
    request.ifr_flags |= IFF_UP;
    if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) _exit(2);
    close(fd);
    // body runs in the child's copy of memory: what it changes in captured variables is lost to
    // the parent, and only the status and the text come back.
    const auto [status, text] = body();
    if (write(pipeFds[1], text.data(), text.size()) < 0) _exit(2);
    _exit(status);
  }
  close(pipeFds[1]);
  char text[512] = {};
  // At most 511 octets of text are taken. If the child ends early, the end of the pipe gives 0 and
  // the text is empty.
  const auto n = read(pipeFds[0], text, sizeof text - 1);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit status and is counted as a failed set-up, 2.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 2, n > 0 ? std::string(text, static_cast<size_t>(n)) : ""};
}

// Pings 127.0.0.1 in a network namespace of its own, with the ICMP datagram
// socket open to every group there or to none, as the unprivileged user
// nobody or as root, with the system's ping program as the way out or none.
// Gives the exit status (0: answered, 1: not, 2: set-up failed) and the reply
// and its way, or the engine's error text.
std::pair<int, std::string> PingInOwnNetwork(bool datagramSocketsForAll, bool asNobody,
                                             const std::string& pingProgram = {}) {
  return RunInOwnNetwork([&]() -> std::pair<int, std::string> {
    // The setting belongs to the network namespace, so the host's stays as it was. In "1 0" the
    // lower bound exceeds the upper, which leaves no group in the range. The temporary stream
    // closes at the end of the statement, so the value is written before the user changes.
    std::ofstream("/proc/sys/net/ipv4/ping_group_range") << (datagramSocketsForAll ? "0 2147483647" : "1 0");
    // The group goes first, because after setuid the process no longer has the right to change it.
    if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) return {2, "no user nobody"};
    TEchoEngine engine;
    // Assigned even when empty, so that a test that names no program closes this way out.
    engine.PingProgram = pingProgram;
    engine.SetAddress("127.0.0.1");
    engine.Timeout = 1000;
    const int replies = engine.Ping();
    if (replies != 1) return {1, engine.ErrorString()};
    return {0, "reply from " + engine.ReplyIP() + " through " + engine.Way()};
  });
}

}  // namespace

TEST(Echo, AnOrdinaryUserPingsThroughTheDatagramSocket) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a network namespace";
  const auto [status, text] = PingInOwnNetwork(true, true);
  ASSERT_NE(status, 2) << "the namespace could not be set up";
  EXPECT_EQ(status, 0) << text;
  // The text names the way taken, so an answer that came through another socket or program fails
  // the test.
  EXPECT_EQ(text, "reply from 127.0.0.1 through an ICMP socket");
}

TEST(Echo, WithoutDatagramSocketsRootPingsThroughTheRawSocket) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a network namespace";
  // The range is checked against groups and makes no exception for root, so the datagram socket is
  // closed here and only the raw one is left.
  const auto [status, text] = PingInOwnNetwork(false, false);
  ASSERT_NE(status, 2) << "the namespace could not be set up";
  EXPECT_EQ(status, 0) << text;
  EXPECT_EQ(text, "reply from 127.0.0.1 through a raw ICMP socket");
}

// Debian 12's ping_group_range lets no group have the datagram socket; its
// ping program has the capability to send echoes, the window none.
TEST(Echo, AnOrdinaryUserWithoutDatagramSocketsPingsThroughThePingProgram) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a network namespace";
  if (access(kSystemPingProgram, X_OK) != 0) GTEST_SKIP() << kSystemPingProgram << " is not installed";
  const auto [status, text] = PingInOwnNetwork(false, true, kSystemPingProgram);
  ASSERT_NE(status, 2) << "the namespace could not be set up";
  EXPECT_EQ(status, 0) << text;
  EXPECT_EQ(text, std::string("reply from 127.0.0.1 through ") + kSystemPingProgram);
}

namespace {

// Builds ten octets: the ICMP header with sequence 1, then "qz". The sum loop reads octets in
// pairs, so the length must stay even.
std::string EchoRequest(uint16_t identifier) {
  std::string packet = {static_cast<char>(kEchoRequest), 0, 0, 0, static_cast<char>(identifier >> 8),
                        static_cast<char>(identifier & 0xFF), 0, 1, 'q', 'z'};
  uint32_t sum = 0;
  for (size_t i = 0; i < packet.size(); i += 2)
    sum += static_cast<uint32_t>(static_cast<uint8_t>(packet[i]) << 8 | static_cast<uint8_t>(packet[i + 1]));
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  // For identifier 0x4242 the words 0x0800, 0x4242, 0x0001 and 0x717A add up to 0xBBBD. The
  // complement is 0x4442, stored as 0x44 and 0x42; the casts drop the higher bits of the 32-bit
  // value.
  packet[2] = static_cast<char>(~sum >> 8);
  packet[3] = static_cast<char>(~sum & 0xFF);
  return packet;
}

}  // namespace

// A raw socket sees every ICMP packet of the host; filtered, it is woken
// only by the replies to its own echoes. Another program's echo requests
// and replies on loopback (in a network namespace of the test's own) do not
// reach it.
TEST(Echo, ARawSocketReceivesOnlyItsOwnReplies) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for raw sockets and a network namespace";
  const auto [status, seen] = RunInOwnNetwork([]() -> std::pair<int, std::string> {
    const qz::TSocketHandle ours = qz::OpenSocket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    const qz::TSocketHandle other = qz::OpenSocket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    // The filter is in place before the first echo goes out, so no packet of this test can be
    // queued unfiltered.
    if (ours == qz::kNoSocket || other == qz::kNoSocket || !FilterToOwnReplies(ours, 0x4242)) return {2, "no filter"};
    const sockaddr_in to = qz::test::IPv4Address("127.0.0.1", 0);
    // The kernel answers each of the three echoes, so six packets cross the loopback. Our
    // identifier stands between two foreign ones, so the filter has to reject both before and
    // after the match.
    for (uint16_t identifier : {0x1111, 0x4242, 0x2222}) {
      const std::string echo = EchoRequest(identifier);
      qz::SendDatagram(other, echo.data(), echo.size(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    std::string received;
    // Reads until 300 ms pass without a packet, which gives unwanted ones time to show up as well.
    while (qz::WaitForSocket(ours, qz::TSocketWait::Readable, 300) > 0) {
      uint8_t buffer[2048];
      const long n = qz::ReceiveBytes(ours, buffer, sizeof buffer);
      const size_t header = static_cast<size_t>(buffer[0] & 0x0F) * 4;
      if (n < static_cast<long>(header + 8)) continue;
      char text[32];
      std::snprintf(text, sizeof text, "type %u id %02x%02x;", buffer[header], buffer[header + 4], buffer[header + 5]);
      received += text;
    }
    return {0, received};
  });
  ASSERT_EQ(status, 0) << "the namespace could not be set up: " << seen;
  EXPECT_EQ(seen, "type 0 id 4242;");
}

TEST(Echo, ThePingProgramsReportIsRead) {
  // An error from a router counts as replied, with its sender and a nonzero status. A report
  // without an answer line gives kRequestTimedOut, whether it holds statistics, a failure of ping
  // itself or nothing.
  const struct {
    std::string report;
    bool replied;
    std::string from;
    // The time is cut to whole milliseconds, 23.7 to 23 and 0.045 to 0. The size leaves out the 8
    // octets of ICMP header, so "64 bytes" becomes 56.
    int rtt, status, size, error;
  } cases[] = {
      {"PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.045 ms\n",
       true, "127.0.0.1", 0, 0, 56, 0},
      {"64 bytes from 10.1.2.3: icmp_seq=1 ttl=63 time=23.7 ms\n", true, "10.1.2.3", 23, 0, 56, 0},
      {"From 10.9.9.1 icmp_seq=1 Time to live exceeded\n", true, "10.9.9.1", 0, 11013, 0, 0},
      {"From 127.0.0.5 icmp_seq=1 Destination Host Unreachable\n", true, "127.0.0.5", 0, 11003, 0, 0},
      {"PING 127.0.0.9 (127.0.0.9) 56(84) bytes of data.\n\n--- 127.0.0.9 ping statistics ---\n1 packets "
       "transmitted, 0 received, 100% packet loss, time 0ms\n",
       false, "", 0, 0, 0, kRequestTimedOut},
      {"ping: socket: Operation not permitted\n", false, "", 0, 0, 0, kRequestTimedOut},
      {"", false, "", 0, 0, 0, kRequestTimedOut},
  };
  for (const auto& c : cases) {
    const TEchoOutcome outcome = ParsePingReport(c.report);
    EXPECT_EQ(outcome.Replied, c.replied) << c.report;
    EXPECT_EQ(outcome.ReplyIP, c.from) << c.report;
    EXPECT_EQ(outcome.RTT, c.rtt) << c.report;
    EXPECT_EQ(outcome.Status, c.status) << c.report;
    EXPECT_EQ(outcome.Size, c.size) << c.report;
    EXPECT_EQ(outcome.Error, c.error) << c.report;
  }
}

TEST(Echo, AnOrdinaryUserWithoutDatagramSocketsIsToldWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a network namespace";
  // The program argument is left at its empty default, so with no datagram socket and no right to
  // a raw one all three ways are closed.
  const auto [status, text] = PingInOwnNetwork(false, true);
  ASSERT_NE(status, 2) << "the namespace could not be set up";
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, "Unable to get IPv4 ICMP handle");
}

#endif
