// The exchange and the retrying calls against a small UDP responder on a
// loopback address of the test's own.
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net.h"
#include "snmp_exchange.h"
#include "snmp_message.h"
#include "sockets.h"
#include "udp_endpoint.h"

using namespace qz::snmp;

namespace {

using qz::kNoSocket;
using qz::test::BoundSocket;

// Answers requests on address:161 with the value "answer" and the given
// error-status, after ignoring the first `ignore` requests; replies may leave
// from another address. A responder with strays sends, before each answer,
// datagrams that are not the answer: a cut one, one of no bytes, request-ids
// that a forger could guess (1, the one every request used to carry, and
// the neighbours of the real one), a request PDU, another version. A slow
// responder answers each request `delay` after it came.
class Responder {
 public:
  // Without replyFrom both handles are the same socket. The thread starts last, once both handles
  // are set, and not at all when port 161 could not be bound; a test has to ask Ready() before it
  // relies on answers.
  Responder(const std::string& address, int ignore, const std::string& replyFrom = "", bool strays = false,
            int32_t errorStatus = 0, std::chrono::milliseconds delay = {})
      : ignore_(ignore), strays_(strays), errorStatus_(errorStatus), delay_(delay) {
    fd_ = BoundSocket(SOCK_DGRAM, address, 161);
    replyFd_ = replyFrom.empty() ? fd_ : BoundSocket(SOCK_DGRAM, replyFrom, 0);
    if (fd_ != kNoSocket) thread_ = std::thread([this] { Serve(); });
  }
  ~Responder() {
    // Serve must have ended before the handles are closed, or it could wait on a closed one. It
    // looks at stop_ between waits of 20 ms, so the join is short unless a delay is running.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // A shared handle is closed once, by the line below.
    if (replyFd_ != fd_) qz::CloseSocketHandle(replyFd_);
    qz::CloseSocketHandle(fd_);
  }
  bool Ready() const { return fd_ != kNoSocket && replyFd_ != kNoSocket; }
  // Returns a copy made under the lock, because Serve may append while the test is still looking
  // at the list.
  std::vector<TSnmpMessage> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    while (!stop_) {
      // The short wait is what lets the loop notice stop_ when no request comes.
      if (qz::WaitForSocket(fd_, qz::TSocketWait::Readable, 20) <= 0) continue;
      char buffer[2048];
      sockaddr_in peer{};
      socklen_t length = sizeof peer;
      const auto n = qz::ReceiveDatagram(fd_, buffer, sizeof buffer, reinterpret_cast<sockaddr*>(&peer), &length);
      if (n <= 0) continue;
      TSnmpMessage request;
      request.DecodeMessage(std::string(buffer, static_cast<size_t>(n)));
      size_t count = 0;
      {
        std::lock_guard lock(mutex_);
        // Recorded before the ignore check, so tests also see the requests that got no answer.
        requests_.push_back(request);
        count = requests_.size();
      }
      // count includes the current request: with ignore_ at 1 the first is dropped and the second
      // is answered as "answer 2".
      if (static_cast<int>(count) <= ignore_) continue;
      // Builds one datagram that echoes the community and the first OID of the request. The caller
      // chooses version, PDU type, request-id and value, the fields in which a stray differs from
      // the answer.
      auto reply = [&](int32_t version, int32_t pduType, int32_t id, const std::string& value) {
        TSnmpMessage message;
        message.Version = version;
        message.Community = request.Community;
        message.PDUType = pduType;
        message.ID = id;
        message.ErrorStatus = errorStatus_;
        message.AddVarBind(request.VarBind(0).OID, value, berOctetString);
        return message.EncodeMessage();
      };
      std::vector<ByteString> datagrams;
      // The strays go out ahead of the answer and, where they hold a value, say "stray", so a
      // client that took one of them would show it in its result.
      if (strays_)
        datagrams = {ByteString("\x30\x03\x02\x01\x00", 5), ByteString(),
                     reply(0, pduGetResponse, 1, "stray"), reply(0, pduGetResponse, request.ID + 1, "stray"),
                     reply(0, pduGetResponse, request.ID - 1, "stray"),
                     reply(0, pduGetResponse, request.ID + 1000, "stray"),
                     reply(0, pduGetRequest, request.ID, "stray"), reply(1, pduGetResponse, request.ID, "stray")};
      // The number in the value tells a test which of the recorded requests was answered.
      datagrams.push_back(reply(0, pduGetResponse, request.ID, "answer " + std::to_string(count)));
      // The sleep holds up the whole loop: a request that comes meanwhile stays in the socket and
      // is recorded only afterwards.
      std::this_thread::sleep_for(delay_);
      for (const ByteString& bytes : datagrams)
        qz::SendDatagram(replyFd_, bytes.data(), bytes.size(), reinterpret_cast<sockaddr*>(&peer), length);
    }
  }

  int ignore_;
  bool strays_;
  int32_t errorStatus_;
  std::chrono::milliseconds delay_;
  qz::TSocketHandle fd_ = kNoSocket;
  qz::TSocketHandle replyFd_ = kNoSocket;
  // Written by the destructor and read by the serving thread, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Guards requests_, which the serving thread fills and the test thread reads.
  std::mutex mutex_;
  std::vector<TSnmpMessage> requests_;
};

// tries counts all sendings, the first included, so 0 sends nothing; timeoutMs is the wait for
// each try. ValueType is left alone, and tests that write set it themselves.
TSNMPdata Request(const std::string& host, int tries, int timeoutMs) {
  TSNMPdata request;
  request.OID = "1.3.6.1.2.1.1.5.0";
  request.Community = "kelvor";
  request.Host = host;
  request.RetryCount = tries;
  request.TimeOut = timeoutMs;
  return request;
}

class ExchangeTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so no test of this fixture tries to bind
  // port 161 without the right to.
  void SetUp() override {
    if (!qz::test::MayUsePrivilegedPorts()) GTEST_SKIP() << "needs root to listen on UDP port 161";
  }
};

}  // namespace

TEST(UdpEndpoint, UnresolvableHostFailsAtTheSend) {
  TUdpEndpoint endpoint;
  endpoint.OpenTo("no host here!", "161");
  endpoint.SendDatagram("x");
  // OpenTo is given a name that cannot be resolved; the error is looked for only after the send.
  EXPECT_NE(endpoint.LastError(), 0);
}

// A datagram from a stranger while the device is silent never takes the
// retries (and the community they carry) to the stranger; the sender of
// what came is still told.
TEST(UdpEndpoint, RetriesGoToTheDeviceWhateverArrives) {
  if (const std::string why = qz::test::LoopbackAddressesShared(); !why.empty()) GTEST_SKIP() << why;
  // Port 0 lets the system choose a free port, so unlike the ExchangeTest cases this one needs no
  // privilege; getsockname below finds out which port it was.
  const qz::TSocketHandle device = BoundSocket(SOCK_DGRAM, "127.0.0.40", 0);
  const qz::TSocketHandle stranger = BoundSocket(SOCK_DGRAM, "127.0.0.41", 0);
  ASSERT_NE(device, kNoSocket);
  ASSERT_NE(stranger, kNoSocket);
  sockaddr_in deviceAddress{};
  socklen_t length = sizeof deviceAddress;
  ASSERT_EQ(getsockname(device, reinterpret_cast<sockaddr*>(&deviceAddress), &length), 0);
  TUdpEndpoint endpoint;
  endpoint.OpenTo("127.0.0.40", std::to_string(ntohs(deviceAddress.sin_port)));
  // What arrives at a peer within a short wait, and from where.
  const auto received = [](qz::TSocketHandle peer) -> std::optional<sockaddr_in> {
    if (qz::WaitForSocket(peer, qz::TSocketWait::Readable, 500) <= 0) return std::nullopt;
    char buffer[64];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    if (qz::ReceiveDatagram(peer, buffer, sizeof buffer, reinterpret_cast<sockaddr*>(&from), &fromLength) < 0)
      return std::nullopt;
    return from;
  };
  endpoint.SendDatagram("first try");
  // The address the first try came from is the endpoint's own, which the stranger needs in order
  // to reach it.
  const auto session = received(device);
  ASSERT_TRUE(session.has_value());
  ASSERT_GE(qz::SendDatagram(stranger, "stray", 5, reinterpret_cast<const sockaddr*>(&*session), sizeof *session), 0);
  EXPECT_EQ(endpoint.ReceiveDatagram(500), "stray");
  EXPECT_EQ(endpoint.PeerAddressText(), "127.0.0.41");
  endpoint.SendDatagram("second try");
  // Were the endpoint to answer the last sender, this datagram would turn up at the stranger. The
  // check on the stranger takes its full 500 ms, since silence is the expected outcome.
  EXPECT_TRUE(received(device).has_value());
  EXPECT_FALSE(received(stranger).has_value());
  qz::CloseSocketHandle(stranger);
  qz::CloseSocketHandle(device);
}

TEST_F(ExchangeTest, SilentAddressFailsAfterEveryTry) {
  int pumps = 0;
  const TMessagePumpScope pump([&] { ++pumps; });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(NetSnmpGet(Request("127.0.0.29", 2, 100)));
  // Taken before the write below, so it covers just the two tries of 100 ms; the bound of 190
  // leaves room for coarse timers.
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::string failure;
  // Starts as true, so the false expected below must have been written by the call.
  bool answered = true;
  EXPECT_FALSE(NetSnmpSet(Request("127.0.0.29", 1, 100), &failure, &answered));
  EXPECT_EQ(failure, "no answer from 127.0.0.29");
  EXPECT_FALSE(answered);
  EXPECT_EQ(SnmpResult, kNoResponse);
  // The scope spans both calls: three tries in all, during which the pump ran twice.
  EXPECT_EQ(pumps, 2);
  EXPECT_GE(elapsed, std::chrono::milliseconds(190));
}

TEST_F(ExchangeTest, NoTriesSendNothing) {
  Responder responder("127.0.0.21", 0);
  ASSERT_TRUE(responder.Ready());
  // A leftover result must be replaced even when nothing is sent, or a caller would show the value
  // of an earlier request.
  SnmpResult = "old";
  EXPECT_FALSE(NetSnmpGet(Request("127.0.0.21", 0, 100)));
  EXPECT_EQ(SnmpResult, kNoResponse);
  TSNMPdata set = Request("127.0.0.21", 0, 100);
  set.ValueType = berOctetString;
  EXPECT_FALSE(NetSnmpSet(set));
  // Gives a datagram sent by mistake the time to arrive and be recorded before the list is found
  // empty.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(responder.Requests().empty());
}

TEST_F(ExchangeTest, SecondTryIsAnswered) {
  Responder responder("127.0.0.22", 1);
  ASSERT_TRUE(responder.Ready());
  EXPECT_TRUE(NetSnmpGet(Request("127.0.0.22", 3, 200)));
  EXPECT_EQ(SnmpResult, "answer 2");
  const auto requests = responder.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // A fresh request-id for each try lets a reply be matched to the try it answers.
  EXPECT_NE(requests[0].ID, requests[1].ID);
  for (const auto& request : requests) {
    EXPECT_EQ(request.Version, 0);
    EXPECT_GT(request.ID, 0);
    EXPECT_EQ(request.PDUType, pduGetRequest);
    EXPECT_EQ(request.Community, "kelvor");
    EXPECT_EQ(request.FindValue("1.3.6.1.2.1.1.5.0"), "");
  }
}

TEST_F(ExchangeTest, ALateAnswerToAnEarlierTryCounts) {
  // The first answer comes after its try gave up, while the second try waits.
  Responder responder("127.0.0.33", 0, "", false, 0, std::chrono::milliseconds(150));
  ASSERT_TRUE(responder.Ready());
  EXPECT_TRUE(NetSnmpGet(Request("127.0.0.33", 2, 100)));
  EXPECT_EQ(SnmpResult, "answer 1");
  // The responder sleeps while the second request comes in and records it only after sending the
  // first answer, so the list needs a moment to fill.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto requests = responder.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].ID, requests[1].ID);
}

TEST_F(ExchangeTest, DatagramsThatAreNotTheAnswerArePassedOver) {
  Responder responder("127.0.0.27", 0, "", true);
  ASSERT_TRUE(responder.Ready());
  // With a single try, passing over a stray must go on waiting within the same try.
  EXPECT_TRUE(NetSnmpGet(Request("127.0.0.27", 1, 300)));
  EXPECT_EQ(SnmpResult, "answer 1");
}

TEST_F(ExchangeTest, GuessedAnswersFromAnotherAddressArePassedOver) {
  // A forger on another address sends what it can guess ahead of the device.
  if (const std::string why = qz::test::LoopbackAddressesShared(); !why.empty()) GTEST_SKIP() << why;
  Responder responder("127.0.0.30", 0, "127.0.0.31", true);
  ASSERT_TRUE(responder.Ready());
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(NetSnmpGet(Request("127.0.0.30", 1, 300)));
    EXPECT_EQ(SnmpResult, "answer " + std::to_string(i));
  }
}

TEST_F(ExchangeTest, ARefusalCarriesNoValueAndIsNotAskedAgain) {
  // Whatever the agent puts in a refusal, its value is not shown and its
  // error-status (-1 too) is the agent's word, not a missing answer.
  for (const auto& [errorStatus, text] : {std::pair{2, "the object cannot be written or does not exist (noSuchName)"},
                                          std::pair{-1, "the device refused the write with error-status -1 (unknown)"}}) {
    // Made anew in each round: the one before has closed its socket by then, and its count of
    // requests is gone.
    Responder responder("127.0.0.32", 0, "", false, errorStatus);
    ASSERT_TRUE(responder.Ready());
    // A refused read counts as answered: the call succeeds with an empty value, whereas the
    // refused write below fails with a text.
    EXPECT_TRUE(NetSnmpGet(Request("127.0.0.32", 3, 200))) << errorStatus;
    EXPECT_EQ(SnmpResult, "") << errorStatus;
    std::string failure;
    TSNMPdata set = Request("127.0.0.32", 3, 200);
    set.ValueType = berOctetString;
    bool answered = false;
    EXPECT_FALSE(NetSnmpSet(set, &failure, &answered));
    EXPECT_EQ(failure, text);
    EXPECT_TRUE(answered);
    // One request for the read and one for the write, although each was allowed three tries.
    EXPECT_EQ(responder.Requests().size(), 2u) << errorStatus;
  }
}

TEST_F(ExchangeTest, ReplyFromAnotherAddressIsTaken) {
  if (const std::string why = qz::test::LoopbackAddressesShared(); !why.empty()) GTEST_SKIP() << why;
  Responder responder("127.0.0.23", 0, "127.0.0.24");
  ASSERT_TRUE(responder.Ready());
  TSnmpExchange exchange;
  exchange.TargetHost = "127.0.0.23";
  exchange.Query.PDUType = pduGetRequest;
  exchange.Query.AddVarBind("1.3.6.1.2.1.1.5.0", "", berNull);
  ASSERT_TRUE(exchange.RunRequest());
  EXPECT_EQ(exchange.HostIP, "127.0.0.24");
  EXPECT_EQ(exchange.Reply.FindValue("1.3.6.1.2.1.1.5.0"), "answer 1");
}

TEST_F(ExchangeTest, ChangesMadeInsideThePumpDoNotReachTheRunningCall) {
  // The first request is ignored, so that a second try is sent after the pump has changed the
  // global request.
  Responder responder("127.0.0.25", 1);
  ASSERT_TRUE(responder.Ready());
  SnmpRequest = Request("127.0.0.25", 2, 200);
  const TMessagePumpScope pump([] {
    SnmpRequest.Host = "127.0.0.29";
    SnmpRequest.OID = "1.3.6.1.2.1.1.6.0";
    SnmpRequest.Community = "other";
  });
  // The global itself is passed. A call that kept reading it through a reference would send its
  // second try to another host, with another community and OID.
  EXPECT_TRUE(NetSnmpGet(SnmpRequest));
  const auto requests = responder.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Community, "kelvor");
  EXPECT_EQ(requests[1].VarBind(0).OID, "1.3.6.1.2.1.1.5.0");
  // Shows that the pump did run; without that the checks above would prove nothing.
  EXPECT_EQ(SnmpRequest.Host, "127.0.0.29");
}

TEST_F(ExchangeTest, AbortedRequestsSendNothing) {
  Responder responder("127.0.0.26", 0);
  ASSERT_TRUE(responder.Ready());
  {
    // The pump scope has to be there before the abort: the abort holds until the scope ends, and
    // the last request of this test succeeds without anyone revoking it.
    const TMessagePumpScope pump({});
    AbortRequests(true);
    EXPECT_FALSE(NetSnmpGet(Request("127.0.0.26", 2, 100)));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(responder.Requests().empty());
  EXPECT_TRUE(NetSnmpGet(Request("127.0.0.26", 2, 100)));
}
