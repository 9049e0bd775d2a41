// The TCP and Telnet clients against real Telnet servers on loopback.
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "net_errors.h"
#include "servers.h"
#include "telnet_client.h"

using namespace qz::telnet;
using namespace std::chrono_literals;

namespace {

// The test's "window thread": hand-overs queue here and run in RunUntil.
class MainLoop {
 public:
  // The three hooks queue a call, tell whether the caller is on the thread that built the loop,
  // and run what is queued.
  MainLoop()
      : mainThread_(std::this_thread::get_id()),
        hooks_({[this](std::function<void()> call) {
                  // Calls may be queued from another thread while the test's thread empties the
                  // queue, hence the lock.
                  std::lock_guard lock(mutex_);
                  calls_.push_back(std::move(call));
                },
                [this] { return std::this_thread::get_id() == mainThread_; }, [this] { RunPending(); }}) {}
  // Takes the whole queue under the lock and runs it unlocked, so a call may queue another without
  // deadlock. That one waits for the next round.
  void RunPending() {
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard lock(mutex_);
      calls.swap(calls_);
    }
    for (auto& call : calls) call();
  }
  // Tests the condition before each round, on the calling thread, and gives up with false once the
  // timeout has passed.
  bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      RunPending();
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

 private:
  std::thread::id mainThread_;
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
  // Declared last, so it is destroyed first, while the queue and mutex its hooks use still exist.
  TMainLoopScope hooks_;
};

class TelnetClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running at all.
    if (const std::string why = qz::test::TelnetServersUnavailable(); !why.empty()) GTEST_SKIP() << why;
    client_.OnDataAvailable = [this](const std::string& text) { received_ += text; };
  }
  // Types a line as the console does, one character at a time.
  void TypeLine(const std::string& line) {
    for (char c : line) client_.SendCh(c);
    client_.SendCh('\r');
  }
  // Declared before the client, so the loop outlives it.
  MainLoop loop_;
  TTelnetClient client_;
  std::string received_;
};

}  // namespace

TEST(ResolveHost, NamesAndAddresses) {
  EXPECT_EQ(ResolveHost("LocalHost"), "127.0.0.1");
  EXPECT_EQ(ResolveHost("10.1.2.3"), "10.1.2.3");
  EXPECT_THROW(ResolveHost("no host here!"), ESocketError);
}

TEST(SocketErrors, TextsCarryTheWindowsNumber) {
  EXPECT_EQ(SocketErrorText(10061), std::string("Socket Error # 10061") + kLineBreak + "Connection refused.");
  // The trailing space belongs to the expected text.
  EXPECT_EQ(SocketErrorText(10035), std::string("Socket Error # 10035") + kLineBreak + "Operation would block. ");
  // A number without a known text still gives the heading and its line break.
  EXPECT_EQ(SocketErrorText(12345), std::string("Socket Error # 12345") + kLineBreak);
}

TEST_F(TelnetClientTest, ShellOfBusyboxTelnetd) {
  qz::test::BusyboxTelnetd server("127.0.0.61");
  ASSERT_TRUE(server.Started());
  client_.Host = "127.0.0.61";
  client_.Connect(2000);
  EXPECT_TRUE(client_.Connected());
  EXPECT_THROW(client_.Connect(2000), EAlreadyConnected);
  ASSERT_TRUE(loop_.RunUntil([&] { return received_.find("# ") != std::string::npos; })) << received_;
  // The shell removes the empty quotes. The echo of the typed line holds hel''lo, so finding
  // "hello" proves that the command ran.
  TypeLine("echo hel''lo");
  ASSERT_TRUE(loop_.RunUntil([&] { return received_.find("hello") != std::string::npos; })) << received_;
  bool disconnectRaised = false;
  client_.OnDisconnect = [&] { disconnectRaised = true; };
  client_.Disconnect();
  // Checked without running the loop, so the event has to be raised before Disconnect returns.
  EXPECT_TRUE(disconnectRaised);
  EXPECT_FALSE(client_.Connected());
}

TEST_F(TelnetClientTest, PeerCloseEndsTheReaderQuietly) {
  qz::test::BusyboxTelnetd server("127.0.0.61");
  ASSERT_TRUE(server.Started());
  client_.Host = "127.0.0.61";
  bool disconnectRaised = false;
  client_.OnDisconnect = [&] { disconnectRaised = true; };
  client_.Connect(2000);
  ASSERT_TRUE(loop_.RunUntil([&] { return received_.find("# ") != std::string::npos; }));
  TypeLine("exit");
  ASSERT_TRUE(loop_.RunUntil([&] { return !client_.Connected(); }));
  // A close by the peer ends the connection without OnDisconnect, unlike the client's own
  // Disconnect in the test before.
  EXPECT_FALSE(disconnectRaised);
  // Waited for separately, as the reader's closing text may come later than the change of
  // Connected().
  ASSERT_TRUE(loop_.RunUntil([&] { return client_.ReaderEndText() == "Connection closed by peer."; }));
  // The same client connects again; the old reader is released on the way.
  client_.Connect(2000);
  EXPECT_TRUE(client_.Connected());
  client_.Disconnect();
}

TEST_F(TelnetClientTest, TerminalTypeReachesTheShell) {
  qz::test::InetdStyleServer server("127.0.0.62", {"/usr/sbin/telnetd", "-h", "-E", "/bin/sh"});
  ASSERT_TRUE(server.Started());
  client_.Host = "127.0.0.62";
  client_.Connect(2000);
  ASSERT_TRUE(loop_.RunUntil([&] { return received_.find("# ") != std::string::npos ||
                                          received_.find("$ ") != std::string::npos; })) << received_;
  TypeLine("echo term=$TERM");
  // The echoed command reads term=$TERM, so "term=dumb" can come only from the shell's expansion
  // of the variable.
  ASSERT_TRUE(loop_.RunUntil([&] { return received_.find("term=dumb") != std::string::npos; })) << received_;
  client_.Disconnect();
}

TEST_F(TelnetClientTest, TheShellKnowsTheWindowSizeAtOnceAndAfterEachChange) {
  // Both servers ask for the window size; the shell's terminal has it.
  for (const bool inetutils : {false, true}) {
    SCOPED_TRACE(inetutils ? "inetutils telnetd" : "busybox telnetd");
    std::unique_ptr<qz::test::BusyboxTelnetd> busybox;
    std::unique_ptr<qz::test::InetdStyleServer> inetd;
    if (inetutils)
      inetd = std::make_unique<qz::test::InetdStyleServer>("127.0.0.63", std::vector<std::string>{"/usr/sbin/telnetd", "-h", "-E", "/bin/sh"});
    else
      busybox = std::make_unique<qz::test::BusyboxTelnetd>("127.0.0.63");
    ASSERT_TRUE(inetutils ? inetd->Started() : busybox->Started());
    // Text left from the first server would satisfy the waits for the second at once.
    received_.clear();
    // Set before connecting, so the size must be remembered and told to the server when it asks.
    client_.SetWindowSize(100, 30);
    client_.Host = "127.0.0.63";
    client_.Connect(2000);
    ASSERT_TRUE(loop_.RunUntil([&] { return received_.find("# ") != std::string::npos ||
                                            received_.find("$ ") != std::string::npos; })) << received_;
    TypeLine("stty size");
    // stty prints rows before columns: 100 columns by 30 rows reads "30 100".
    ASSERT_TRUE(loop_.RunUntil([&] { return received_.find("30 100") != std::string::npos; })) << received_;
    // 255 goes doubled, as RFC 1073 says; busybox takes the four octets
    // after the option as they come, so it is given a size without 255.
    const int columns = inetutils ? 255 : 90;
    // This change comes in mid-session and must reach the shell's terminal without a new
    // connection.
    client_.SetWindowSize(static_cast<uint16_t>(columns), 40);
    TypeLine("stty size");
    ASSERT_TRUE(loop_.RunUntil([&] { return received_.find("40 " + std::to_string(columns)) != std::string::npos; }))
        << received_;
    client_.Disconnect();
  }
}

TEST_F(TelnetClientTest, ASessionCutInsideASubnegotiationLeavesTheNextOneWhole) {
  // The first session ends inside IAC SB; every later one says its banner.
  const std::string marker = "/tmp/qz_telnet_sb_" + std::to_string(::getpid());
  ::unlink(marker.c_str());
  // The marker file tells the runs apart: the first creates it and sends an unfinished
  // sub-negotiation, a later one finds it and prints the banner. Parser state kept across Connect
  // would swallow that banner as more of the sub-negotiation.
  qz::test::InetdStyleServer server(
      "127.0.0.65", {"/bin/sh", "-c",
                     "if [ -e " + marker + " ]; then printf 'banner\\r\\n'; sleep 1; else touch " + marker +
                         "; printf '\\377\\372\\030half'; fi"});
  ASSERT_TRUE(server.Started());
  client_.Host = "127.0.0.65";
  client_.Connect(2000);
  ASSERT_TRUE(loop_.RunUntil([&] { return !client_.Connected(); }));
  client_.Connect(2000);
  EXPECT_TRUE(loop_.RunUntil([&] { return received_.find("banner") != std::string::npos; })) << received_;
  client_.Disconnect();
  ::unlink(marker.c_str());
}

TEST_F(TelnetClientTest, AnOverLongSubnegotiationIsReported) {
  qz::test::InetdStyleServer server(
      "127.0.0.65", {"/bin/sh", "-c", "printf '\\377\\372\\030'; head -c 5000 /dev/zero; printf '\\377\\360after'; sleep 1"});
  ASSERT_TRUE(server.Started());
  // Atomic, so the test may read it whichever thread raises the event.
  std::atomic<size_t> dropped{0};
  client_.OnSubnegotiationDropped = [&](uint8_t option, size_t length) {
    if (option == 24) dropped = length;
  };
  client_.Host = "127.0.0.65";
  client_.Connect(2000);
  // "after" follows the end of the sub-negotiation in the stream, so once it is received the drop
  // has been dealt with.
  ASSERT_TRUE(loop_.RunUntil([&] { return received_.find("after") != std::string::npos; })) << received_;
  // The length counts the 5000 zero octets alone, not the option before them or the IAC SE behind.
  EXPECT_EQ(dropped, 5000u);
  client_.Disconnect();
}

TEST_F(TelnetClientTest, RefusedConnect) {
  client_.Host = "127.0.0.63";
  // Caught by hand rather than with EXPECT_THROW, so that the text can be compared too.
  try {
    client_.Connect(2000);
    FAIL() << "connected";
  } catch (const EConnectError& error) {
    EXPECT_EQ(error.what(), std::string("Socket Error # 10061") + kLineBreak + "Connection refused.");
  }
  // Empty hooks take the place of the loop's until the test ends; the refusal must give the same
  // number and text this way.
  const TMainLoopScope noWindow({});  // a plain blocking connect
  try {
    client_.Connect(0);
    FAIL() << "connected";
  } catch (const ESocketError& error) {
    EXPECT_EQ(error.Code(), 10061);
    EXPECT_EQ(error.what(), std::string("Socket Error # 10061") + kLineBreak + "Connection refused.");
  }
  EXPECT_FALSE(client_.Connected());
}

TEST_F(TelnetClientTest, SilentPeerTimesOutWhileTheWindowIsServed) {
  qz::test::SilentListener silent("127.0.0.64", 23);
  ASSERT_TRUE(silent.Ready());
  int pumps = 0;
  // Replaces the loop's hooks with a counter and calls every thread the main one, so each pump
  // during the connect is counted.
  const TMainLoopScope pumping({nullptr, [] { return true; }, [&] { ++pumps; }});
  client_.Host = "127.0.0.64";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(client_.Connect(600), EConnectTimeout);
  // 50 ms below the timeout asked for, which leaves room for coarse timers.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 550ms);
  EXPECT_GE(pumps, 3);
  EXPECT_FALSE(client_.Connected());
}

TEST_F(TelnetClientTest, WritingNeedsAConnection) {
  // Empty text is accepted even without a connection; one character is enough to raise the error.
  EXPECT_NO_THROW(client_.Write(""));
  try {
    client_.Write("x");
    FAIL() << "written";
  } catch (const ENotConnected& error) {
    EXPECT_STREQ(error.what(), "Not Connected");
  }
}
