// Traps and informs from net-snmp's snmptrap and snmpinform to the receiver
// on a high port of loopback: what is decoded, what an inform is answered
// with, and what is dropped (other communities, garbage, a flood).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "forged_trap.h"
#include "peers.h"
#include "sockets.h"
#include "trap_receiver.h"

using namespace qz::snmp;
using namespace qz::test;

namespace {

const char* const kAddress = "127.0.0.241";
constexpr uint16_t kPort = 11162;

std::string Target() { return std::string(kAddress) + ":" + std::to_string(kPort); }

// Runs a net-snmp tool quietly, without MIBs; its exit code.
int Tool(const std::string& tool, const std::string& arguments) {
  int code = -1;
  RunCommand(tool + " -M /nonexistent -m '' " + arguments + " 2>/dev/null", &code);
  return code;
}

std::vector<TReceivedTrap> TakeAtLeast(TTrapReceiver& receiver, size_t count) {
  std::vector<TReceivedTrap> taken;
  for (int i = 0; i < 300 && taken.size() < count; ++i) {
    for (auto& trap : receiver.Take()) taken.push_back(std::move(trap));
    if (taken.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return taken;
}

class TrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = SnmpPeersUnavailable(); !why.empty()) GTEST_SKIP() << why;
  }
};

}  // namespace

TEST_F(TrapTest, V1AndV2cTrapsAndAnInformAreTakenAndTheInformIsAnswered) {
  std::atomic<int> wakes{0};
  TTrapReceiver receiver(kAddress, kPort, {"kelvor"}, [&] { ++wakes; });
  ASSERT_EQ(receiver.Error(), 0);
  ASSERT_EQ(Tool("snmptrap", "-v 1 -c kelvor " + Target() +
                 " 1.3.6.1.4.1.98361 127.0.0.242 6 17 4200 1.3.6.1.4.1.98361.3.2.1.0 i 1"),
            0);
  ASSERT_EQ(Tool("snmptrap", "-v 2c -c kelvor " + Target() +
                 " 4300 1.3.6.1.4.1.98361.0.1 1.3.6.1.4.1.98361.3.2.7.0 i 1 1.3.6.1.2.1.1.5.0 s 'Hall 2'"),
            0);
  EXPECT_EQ(Tool("snmpinform", "-v 2c -c kelvor -r 0 -t 2 " + Target() + " 4400 1.3.6.1.4.1.98361.0.2"), 0)
      << "snmpinform reports success only when the inform was answered";
  const auto traps = TakeAtLeast(receiver, 3);
  ASSERT_EQ(traps.size(), 3u);
  EXPECT_EQ(traps[0].Source, "127.0.0.1");
  const TTrap& v1 = traps[0].Trap;
  EXPECT_EQ(v1.PDUType, pduTrapV1);
  EXPECT_EQ(v1.Enterprise, "1.3.6.1.4.1.98361");
  EXPECT_EQ(v1.AgentAddress, "127.0.0.242");
  EXPECT_EQ(TrapName(v1), "enterpriseSpecific 17 of 1.3.6.1.4.1.98361");
  EXPECT_EQ(v1.Uptime, "4200");
  ASSERT_EQ(v1.VarBinds.size(), 1u);
  EXPECT_EQ(v1.VarBinds[0].OID, "1.3.6.1.4.1.98361.3.2.1.0");
  EXPECT_EQ(v1.VarBinds[0].Value, "1");
  const TTrap& v2 = traps[1].Trap;
  EXPECT_EQ(v2.PDUType, pduTrapV2);
  EXPECT_EQ(TrapName(v2), "1.3.6.1.4.1.98361.0.1");
  EXPECT_EQ(v2.Uptime, "4300");
  ASSERT_EQ(v2.VarBinds.size(), 2u);
  EXPECT_EQ(v2.VarBinds[1].Value, "Hall 2");
  EXPECT_EQ(traps[2].Trap.PDUType, pduInformRequest);
  EXPECT_EQ(receiver.Counts().Accepted, 3u);
  EXPECT_GE(wakes, 1);
}

TEST_F(TrapTest, OtherCommunitiesGarbageAndFloodsAreCountedAndDropped) {
  TTrapReceiver receiver(kAddress, kPort, {"kelvor", "alarms"}, {});
  ASSERT_EQ(receiver.Error(), 0);
  EXPECT_EQ(Tool("snmptrap", "-v 2c -c alarms " + Target() + " 1 1.3.6.1.4.1.98361.0.1"), 0);
  EXPECT_EQ(Tool("snmptrap", "-v 2c -c public " + Target() + " 1 1.3.6.1.4.1.98361.0.1"), 0);
  EXPECT_NE(Tool("snmpinform", "-v 2c -c public -r 0 -t 1 " + Target() + " 1 1.3.6.1.4.1.98361.0.2"), 0)
      << "an inform of another community is not answered";
  // Garbage, then a flood of it from one source: 2,000 datagrams at once.
  const qz::TSocketHandle sender = BoundSocket(SOCK_DGRAM, "127.0.0.1", 0);
  ASSERT_NE(sender, qz::kNoSocket);
  const sockaddr_in to = IPv4Address(kAddress, kPort);
  const std::string garbage("\x30\x05\x02\x01\x00\x04\x00", 7);
  const auto floodStart = std::chrono::steady_clock::now();
  for (int i = 0; i < 2001; ++i) {
    qz::SendDatagram(sender, garbage.data(), garbage.size(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const double floodSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
  qz::CloseSocketHandle(sender);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto taken = receiver.Take();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].Trap.Community, "alarms");
  const TTrapCounts counts = receiver.Counts();
  EXPECT_EQ(counts.WrongCommunity, 2u);
  // The source of both is told once.
  EXPECT_EQ(receiver.TakeRefusedSources(), std::vector<std::string>{"127.0.0.1"});
  EXPECT_TRUE(receiver.TakeRefusedSources().empty());
  // One source is cut to its rate before anything is decoded: a burst, then
  // the rate for as long as the flood lasted (the sends themselves take a
  // while on a slow machine).
  const double decoded = 2 + TTrapReceiver::kTrapsPerSecond * (1 + floodSeconds + 0.6);
  EXPECT_LE(static_cast<double>(counts.Malformed), decoded);
  EXPECT_GE(static_cast<double>(counts.OverRate), 2001 - decoded);
}

namespace {

// Sends each datagram from its own source address on loopback.
void SendFrom(const std::string& source, const std::string& datagram) {
  const qz::TSocketHandle sender = BoundSocket(SOCK_DGRAM, source, 0);
  ASSERT_NE(sender, qz::kNoSocket) << source;
  const sockaddr_in to = IPv4Address(kAddress, kPort);
  qz::SendDatagram(sender, datagram.data(), datagram.size(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
  qz::CloseSocketHandle(sender);
}

size_t TextOctets(const TTrap& trap) {
  size_t octets = trap.Enterprise.size() + trap.AgentAddress.size() + trap.Uptime.size() + trap.TrapOid.size();
  for (const TSnmpVarBind& binding : trap.VarBinds) octets += binding.OID.size() + binding.Value.size();
  return octets;
}

// The octets of the ellipses that mark where texts were cut.
size_t Ellipses(const TTrap& trap) {
  const std::string ellipsis = "\u2026";
  size_t octets = 0;
  const auto count = [&](const std::string& text) {
    for (size_t at = text.find(ellipsis); at != std::string::npos; at = text.find(ellipsis, at + 1)) octets += ellipsis.size();
  };
  count(trap.TrapOid);
  for (const TSnmpVarBind& binding : trap.VarBinds) {
    count(binding.OID);
    count(binding.Value);
  }
  return octets;
}

}  // namespace

TEST_F(TrapTest, AForgedHugeTrapIsKeptToAFewKilobytesAndWhatWasCutIsCounted) {
  TTrapReceiver receiver(kAddress, kPort, {"kelvor"}, {});
  ASSERT_EQ(receiver.Error(), 0);
  // A trap OID of 30,000 arcs and a hundred bindings of 200 octets each.
  std::string hugeOid = "1.3.6.1.4.1.98361";
  for (int arc = 0; arc < 29993; ++arc) hugeOid += ".7";
  std::vector<TSnmpVarBind> bindings;
  size_t bindingOctets = 0;
  for (int i = 0; i < 100; ++i) {
    bindings.push_back({"1.3.6.1.4.1.98361.3.2." + std::to_string(i) + ".0", std::string(200, 'x'), berOctetString});
    bindingOctets += bindings.back().OID.size() + bindings.back().Value.size();
  }
  SendFrom("127.0.0.1", TrapV2cDatagram(hugeOid, bindings));
  // A trap whose name is text, not an OBJECT IDENTIFIER, is no trap.
  SendFrom("127.0.0.1", TrapV2cDatagram("<b>Mains</b>", {}, berOctetString));
  const auto taken = TakeAtLeast(receiver, 1);
  ASSERT_EQ(taken.size(), 1u);
  const TTrap& trap = taken[0].Trap;
  EXPECT_LE(TextOctets(trap), kMostTrapOctets + 64) << "a few kilobytes, not " << hugeOid.size() + bindingOctets;
  EXPECT_LE(trap.TrapOid.size(), kMostTrapFieldOctets + 3);
  EXPECT_EQ(trap.TrapOid.substr(0, 20), hugeOid.substr(0, 20));
  ASSERT_FALSE(trap.VarBinds.empty());
  EXPECT_EQ(trap.VarBinds[0].Value, std::string(200, 'x'));
  EXPECT_EQ(TextOctets(trap) + trap.CutOctets, trap.Uptime.size() + hugeOid.size() + bindingOctets + Ellipses(trap))
      << "every octet is kept or counted as cut";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(receiver.Counts().Malformed, 1u);
}

TEST_F(TrapTest, ACrowdOfSpoofedSourcesNeitherResetsAListedRateNorFloodsTheCaller) {
  TTrapReceiver receiver(kAddress, kPort, {"kelvor"}, {});
  ASSERT_EQ(receiver.Error(), 0);
  receiver.SetListedSources({"127.0.0.1"});
  const std::string trap = TrapV2cDatagram("1.3.6.1.4.1.98361.0.1");
  std::vector<TReceivedTrap> taken;
  // Taken as they come, so that the receiver's queue never fills.
  const auto takeWaiting = [&] {
    for (auto& one : receiver.Take()) taken.push_back(std::move(one));
  };
  // The listed device spends its burst.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 2 * TTrapReceiver::kTrapsPerSecond; ++i) SendFrom("127.0.0.1", trap);
  // 6,000 strangers, one trap each, more than the unknown sources' table holds.
  for (int i = 0; i < 6000; ++i) {
    SendFrom("127.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250), trap);
    if (i % 250 == 0) takeWaiting();
  }
  // The listed device again, at once.
  for (int i = 0; i < 2 * TTrapReceiver::kTrapsPerSecond; ++i) SendFrom("127.0.0.1", trap);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // As long as the receiver may have taken to read them all.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  takeWaiting();
  EXPECT_EQ(receiver.Counts().QueueFull, 0u);
  const auto listed =
      std::count_if(taken.begin(), taken.end(), [](const TReceivedTrap& one) { return one.Source == "127.0.0.1"; });
  const auto strangers = static_cast<long>(taken.size()) - listed;
  // Its burst and its rate for the time it all took, not a second burst.
  EXPECT_LE(listed, TTrapReceiver::kTrapsPerSecond * (1 + seconds) + 1) << seconds << " s";
  EXPECT_GE(listed, TTrapReceiver::kTrapsPerSecond);
  EXPECT_LE(strangers, TTrapReceiver::kUnknownTrapsPerSecond * (1 + seconds) + 1) << seconds << " s";
}

// A binding holds exactly its OID and its value: one that says it is
// longer or shorter than that is damaged, and so is the trap.
TEST(TrapDecoding, ABindingLongerOrShorterThanWhatItHoldsIsDamaged) {
  const TSnmpVarBind name{"1.3.6.1.2.1.1.5.0", "Hall 2", berOctetString};
  const std::string datagram = TrapV2cDatagram("1.3.6.1.4.1.98361.0.1", {name});
  const std::string binding =
      BerObject(BerObject(OidToBer(name.OID), berObjectId) + BerObject(name.Value, berOctetString), berSequence);
  ASSERT_TRUE(datagram.ends_with(binding));
  const size_t lengthAt = datagram.size() - binding.size() + 1;
  for (const int change : {0, 1, -1, 2}) {
    SCOPED_TRACE(change);
    std::string changed = datagram;
    changed[lengthAt] = static_cast<char>(changed[lengthAt] + change);
    const auto trap = DecodeTrap(changed);
    ASSERT_EQ(trap.has_value(), change == 0);
    if (trap) {
      EXPECT_EQ(trap->VarBinds.back().Value, "Hall 2");
    }
  }
}
