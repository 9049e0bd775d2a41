// The network scan against the device lab and scripted agents: the rows it
// finds, how it paces its requests, and how fast it stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <chrono>
#include <thread>
#include <vector>

#include "capture.h"
#include "network_scan.h"
#include "peers.h"
#include "scripted_agent.h"
#include "settings_file.h"
#include "snmp_message.h"
#include "sockets.h"
#include "waits.h"

using namespace qz::app;
using namespace qz::test;
using namespace std::chrono_literals;

namespace {

std::string Lab() { return ScanLab("127.0.0.11"); }

// Fixture for the tests that run a real scan against the lab. The tests of plain address and list
// functions use TEST instead and need no lab.
class NetworkScanTest : public WithSuiteLab<Lab, ::testing::Test> {
 protected:
  // Sets only the range and the one community. Timeout, tries and pacing keep the defaults of
  // TScanRequest, and a test that depends on one of them overrides it before it builds the scan.
  static TScanRequest Request(const std::string& start, const std::string& stop) {
    TScanRequest request;
    request.Start = AddressValue(start);
    request.Stop = AddressValue(stop);
    request.Communities = {"kelvor"};
    return request;
  }
};

}  // namespace

namespace {

// Wraps one range into the list that ScanAddressCount takes. The ends are passed on unordered and
// unchecked, so a reversed range reaches the count as it is.
uint64_t CountOf(const std::string& first, const std::string& last) {
  return ScanAddressCount(std::vector<TAddressRange>{{AddressValue(first), AddressValue(last)}});
}

}  // namespace

TEST(ScanAddresses, CountSkipsTheBroadcastOctet) {
  EXPECT_EQ(CountOf("10.0.0.1", "10.0.0.1"), 1u);
  EXPECT_EQ(CountOf("10.0.0.0", "10.0.0.255"), 255u);
  EXPECT_EQ(CountOf("10.0.0.0", "10.0.255.255"), 65280u);
  EXPECT_EQ(CountOf("10.0.0.9", "10.0.0.1"), 0u);
}

TEST(ScanAddresses, RangesBlocksAndOverlapsAskedOnce) {
  const struct {
    const char* Text;
    std::optional<TAddressRange> Range;
  } parsed[] = {{"10.0.0.1-10.0.0.254", TAddressRange{AddressValue("10.0.0.1"), AddressValue("10.0.0.254")}},
                {"10.0.0.7", TAddressRange{AddressValue("10.0.0.7"), AddressValue("10.0.0.7")}},
                {"10.0.4.9/22", TAddressRange{AddressValue("10.0.4.0"), AddressValue("10.0.7.255")}},
                {"10.0.0.7/32", TAddressRange{AddressValue("10.0.0.7"), AddressValue("10.0.0.7")}},
                {"0.0.0.0/0", TAddressRange{0, AddressValue("255.255.255.254")}},
                {"10.0.0.0/33", std::nullopt},
                {"10.0.0.0/", std::nullopt},
                {"10.0.0.0/2x", std::nullopt},
                {"10.0.0-10.0.0.9", std::nullopt},
                {"hall", std::nullopt}};
  for (const auto& c : parsed) EXPECT_EQ(ParseAddressRange(c.Text), c.Range) << c.Text;

  // Commas, blanks and both together separate the entries. A word that is no range is handed back
  // in NotRanges without spoiling the entries around it.
  const TScanRanges listed = ParseScanRanges(" 10.0.0.1-10.0.0.20, 10.0.0.10-10.0.0.30 10.0.0.31,hall ,10.0.1.0/24 ");
  EXPECT_EQ(listed.NotRanges, std::vector<std::string>{"hall"});
  // Overlapping and adjoining ranges are one; a range without addresses is none.
  std::vector<TAddressRange> ranges = listed.Ranges;
  // A reversed range has no addresses, so merging must drop it and not let it stretch or split its
  // neighbours.
  ranges.push_back({AddressValue("10.0.0.9"), AddressValue("10.0.0.1")});
  EXPECT_EQ(MergedRanges(ranges), (std::vector<TAddressRange>{{AddressValue("10.0.0.1"), AddressValue("10.0.0.31")},
                                                              {AddressValue("10.0.1.0"), AddressValue("10.0.1.255")}}));
  // The count of a range is what asking it address by address counts.
  for (const auto& [first, last] : std::vector<std::pair<const char*, const char*>>{
           {"10.0.0.1", "10.0.0.1"}, {"10.0.0.0", "10.0.0.255"}, {"10.0.0.255", "10.0.2.0"}, {"10.0.0.0", "10.3.255.255"}}) {
    uint64_t asked = 0;
    for (std::optional<uint32_t> address = AddressValue(first); address;
         address = NextScanAddress(*address, AddressValue(last)))
      ++asked;
    EXPECT_EQ(CountOf(first, last), asked) << first << "-" << last;
  }
  EXPECT_EQ(ScanAddressCount(MergedRanges(listed.Ranges)), 31u + 255u);
  // The whole address space without the .255 endings is 2^24 * 255 = 4278190080. That still fits
  // 32 unsigned bits but not a signed int.
  EXPECT_EQ(ScanAddressCount(std::vector<TAddressRange>{{0, AddressValue("255.255.255.254")}}), 4278190080u);
}

TEST_F(NetworkScanTest, SeveralRangesFindTheirDevicesAndAskEachAddressOnce) {
  TScanRequest request = Request("127.0.0.110", "127.0.0.111");
  request.MoreRanges = ParseScanRanges("127.0.0.111-127.0.0.112, 127.0.0.115/32, 127.0.0.119").Ranges;
  std::atomic<bool> stop{false};
  TNetworkScan scan(request);
  TScanProgress last;
  // Each report overwrites the one before, so after Run the variable holds the final state. The
  // checks on it therefore also require a last report in which every address is settled.
  const auto rows = scan.Run(stop, [&](const TScanProgress& progress) { last = progress; });
  EXPECT_EQ(FormatDeviceList(rows),
            FormatDeviceList({{"127.0.0.111", "Rack 3 station", "Hall B", "QZ120exp", "SNMP station vers. 1.05 "},
                              {"127.0.0.115", "Main distribution", "Hall A", "QZ300", "SNMP station vers. 2.10 "},
                              {"127.0.0.119", "Service mode", "lab", "QZ120", "Bootloader 0.9 "}}));
  EXPECT_EQ(last.Total, 5u) << ".110 to .112, .115 and .119; .111 once";
  EXPECT_EQ(last.Settled, 5u);
}

TEST_F(NetworkScanTest, FindsWhatAskingOneAfterTheOtherFinds) {
  // One agent answers only each object's second request, one answers after
  // its try has timed out (so the answer to the first try comes during the
  // second): both are found.
  if (const std::string why = qz::test::LoopbackAddressesShared(); !why.empty()) GTEST_SKIP() << why;
  // The last argument makes the agent pass over the first request for each object, so this row
  // appears only if the scan asks again after a timeout.
  ScriptedAgent secondTry("127.0.0.121", StationObjects("QZ50", "SNMP station vers. 1.10", "Second try", "Store"), 1);
  // Its answers come half way through the second try's wait, a margin that
  // no load of a shared machine takes away.
  ScriptedAgent late("127.0.0.123", StationObjects("QZ300", "SNMP station vers. 2.11", "Late one", "Cellar"), 0, 600ms);
  // One answers from another of its addresses, as a single GET accepts.
  ScriptedAgent multiHomed("127.0.0.124", StationObjects("QZ50", "SNMP station vers. 1.11", "Two ports", "Annex"), 0,
                           0ms, "127.0.0.127");
  // Stops here if an agent could not start. Otherwise its missing row would look like a failure of
  // the scan.
  ASSERT_TRUE(secondTry.Ready() && late.Ready() && multiHomed.Ready());
  std::atomic<bool> stop{false};
  TScanRequest request = Request("127.0.0.110", "127.0.0.125");
  // Fits the 600 ms delay of the late agent: the first try runs out at 400 ms and the second waits
  // until 800 ms, so the first answer arrives in the middle of the second wait. Changing either
  // figure alone can move it out of that window.
  request.TimeoutMs = 400;
  TNetworkScan scan(request);
  TScanProgress last;
  const auto rows = scan.Run(stop, [&](const TScanProgress& progress) { last = progress; });
  EXPECT_EQ(FormatDeviceList(rows),
            FormatDeviceList({{"127.0.0.111", "Rack 3 station", "Hall B", "QZ120exp", "SNMP station vers. 1.05 "},
                              {"127.0.0.113", "Roof relay", "Tower 2", "QZ120", "SNMP station vers. 1.06 "},
                              {"127.0.0.115", "Main distribution", "Hall A", "QZ300", "SNMP station vers. 2.10 "},
                              // The maker's unit in its boot loader is listed, saying so; the foreign box is not.
                              {"127.0.0.119", "Service mode", "lab", "QZ120", "Bootloader 0.9 "},
                              {"127.0.0.121", "Second try", "Store", "QZ50", "SNMP station vers. 1.10 "},
                              {"127.0.0.123", "Late one", "Cellar", "QZ300", "SNMP station vers. 2.11 "},
                              {"127.0.0.124", "Two ports", "Annex", "QZ50", "SNMP station vers. 1.11 "}}));
  // .110 to .125 with both ends is 16 addresses. Settled reaches the same number because silent
  // addresses and the foreign box count as done too, while Found counts just the seven rows
  // listed.
  EXPECT_EQ(last.Total, 16u);
  EXPECT_EQ(last.Settled, 16u);
  EXPECT_EQ(last.Found, 7u);
}

TEST_F(NetworkScanTest, StopsAtOnceAndKeepsWhatWasFound) {
  std::atomic<bool> stop{false};
  // 910 addresses, of which four belong to the lab, so nearly all of them are still waiting for a
  // timeout when the stop comes.
  TScanRequest request = Request("127.0.0.110", "127.0.3.254");
  // Far longer than a stop may take.
  request.TimeoutMs = 5000;
  TNetworkScan scan(request);
  std::chrono::steady_clock::time_point stoppedAt;
  const auto rows = scan.Run(stop, [&](const TScanProgress& progress) {
    // Without the test of stop, later reports would move stoppedAt forward and hide a slow end.
    // The stop is set from inside the callback, so the scan has to notice it on its own way
    // through the loop.
    if (progress.Found >= 3 && !stop) {
      stop = true;
      stoppedAt = std::chrono::steady_clock::now();
    }
  });
  EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, qz::test::kBlockingWait);
  // At least three and not exactly three, since a further answer may be taken in before the scan
  // ends.
  ASSERT_GE(rows.size(), 3u);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                             [](const DeviceRow& a, const DeviceRow& b) { return AddressValue(a.Address) < AddressValue(b.Address); }));
  // The lab's devices as they are, whichever answered first (under wine the
  // first address's answer may come after others').
  const std::map<std::string, std::string> names = {{"127.0.0.111", "Rack 3 station"},
                                                    {"127.0.0.113", "Roof relay"},
                                                    {"127.0.0.115", "Main distribution"},
                                                    {"127.0.0.119", "Service mode"}};
  for (const DeviceRow& row : rows) {
    const auto named = names.find(row.Address);
    // Has to be an ASSERT: the next line dereferences the iterator, which an unknown address would
    // leave at end().
    ASSERT_NE(named, names.end()) << row.Address;
    EXPECT_EQ(row.SysName, named->second);
  }
}

TEST_F(NetworkScanTest, RequestsGoOutPacedAndOnlyToTheRange) {
  UdpCapture capture;
  if (!capture.Unavailable().empty()) GTEST_SKIP() << capture.Unavailable();
  std::atomic<bool> stop{false};
  TScanRequest request = Request("127.0.4.0", "127.0.5.255");
  // Short, because no answer is awaited here and each address has to run through all its tries
  // before the scan ends.
  request.TimeoutMs = 50;
  TNetworkScan scan(request);
  scan.Run(stop, {});
  std::vector<std::chrono::system_clock::time_point> sent;
  // Only the scan's own datagrams: other programs on the machine may ask port 161 meanwhile.
  for (const auto& datagram : capture.Datagrams())
    if (datagram.ToPort == 161 && datagram.FromPort == scan.LocalPort()) {
      sent.push_back(datagram.When);
      // Checked against Start and Stop as numbers, both inclusive. The .255 addresses would pass
      // this test; the exact count after the loop is what rules them out.
      const uint32_t to = AddressValue(datagram.To);
      EXPECT_TRUE(to >= request.Start && to <= request.Stop) << datagram.To;
    }
  // Two tries for each of the 510 addresses that are asked make 1020 datagrams. The 2 is the
  // default number of tries, which this test leaves alone, so a new default needs a new figure
  // here.
  ASSERT_EQ(sent.size(), 2u * ScanAddressCount(ScanRangesOf(request)));
  // No 100 ms holds more than the rate allows, give or take a burst at each
  // end: the wire's time stamps can bring sends closer than the program made
  // them when the machine is busy (seen once: 209 of 208 under ASan).
  const size_t mostIn100ms = request.Pacing.MaxPerSecond / 10 + 2 * request.Pacing.Burst;
  // A sliding window: for each datagram, first moves up until less than 100 ms lie between the
  // two, and last - first + 1 is then the number sent in that span. This covers windows at any
  // offset, where fixed 100 ms slots would miss a cluster across a boundary. It relies on the
  // datagrams being in order of time.
  for (size_t first = 0, last = 0; last < sent.size(); ++last) {
    while (sent[last] - sent[first] >= 100ms) ++first;
    ASSERT_LE(last - first + 1, mostIn100ms) << "at datagram " << last;
  }
}

TEST_F(NetworkScanTest, NoTriesAskNothing) {
  UdpCapture capture;
  if (!capture.Unavailable().empty()) GTEST_SKIP() << capture.Unavailable();
  std::atomic<bool> stop{false};
  // The range holds lab devices that would answer, so an empty result means that they were not
  // asked. The capture confirms it by the scan's own port.
  TScanRequest request = Request("127.0.0.110", "127.0.0.120");
  request.Tries = 0;
  TNetworkScan scan(request);
  EXPECT_TRUE(scan.Run(stop, {}).empty());
  for (const auto& datagram : capture.Datagrams()) EXPECT_NE(datagram.FromPort, scan.LocalPort());
}

namespace {

// The line of each change from one list to the next.
std::vector<std::string> CompareDeviceLists(const std::vector<DeviceRow>& before, const std::vector<DeviceRow>& after) {
  std::vector<std::string> lines;
  for (const TListChange& change : ListChanges(before, after)) lines.push_back(ChangeLine(change));
  return lines;
}

}  // namespace

TEST(DeviceListCompare, NamesEveryChangeByAddress) {
  const std::vector<DeviceRow> before = {{"10.0.0.1", "Rack", "Hall", "QZ120", "SNMP station vers. 1.06 "},
                                         {"10.0.0.2", "Roof", "Tower", "QZ120", "SNMP station vers. 1.05 "},
                                         {"10.0.0.3", "Gone", "Cellar", "QZ50", "SNMP station vers. 1.10 "},
                                         {"10.0.0.4", "Same", "Here", "QZ300", "SNMP station vers. 2.10 "}};
  const std::vector<DeviceRow> after = {{"10.0.0.1", "Rack 2", "Hall B", "QZ120", "SNMP station vers. 1.06 "},
                                        {"10.0.0.2", "Roof", "Tower", "QZ120exp", "SNMP station vers. 1.07 "},
                                        {"10.0.0.4", "Same", "Here", "QZ300", "SNMP station vers. 2.10 "},
                                        {"10.0.0.5", "Fresh", "Store", "QZ50", "SNMP station vers. 1.10 "}};
  EXPECT_EQ(CompareDeviceLists(before, after),
            (std::vector<std::string>{
                "Changed: 10.0.0.1 name \"Rack\" -> \"Rack 2\", location \"Hall\" -> \"Hall B\"",
                "Changed: 10.0.0.2 type \"QZ120\" -> \"QZ120exp\", firmware \"SNMP station vers. 1.05 \" -> "
                "\"SNMP station vers. 1.07 \"",
                "New: 10.0.0.5 \"Fresh\" at \"Store\" (QZ50)",
                "Missing: 10.0.0.3 \"Gone\" at \"Cellar\" (QZ50)"}));
  EXPECT_TRUE(CompareDeviceLists(before, before).empty());
}

TEST(DeviceListCompare, TheBoxShowsABoundedPart) {
  std::vector<DeviceRow> before;
  // Each row carries 61,000 characters of name and location, so 40 uncut lines would hold over two
  // million. The bound of 4000 below can be met only if long lines are shortened as well as
  // counted.
  for (int i = 1; i <= 100; ++i)
    before.push_back({"10.0.0." + std::to_string(i), std::string(1000, 'n'), std::string(60000, 'l'), "QZ120", ""});
  const auto changes = CompareDeviceLists(before, {});
  ASSERT_EQ(changes.size(), 100u);
  const std::string shown = ShownChanges(changes, 40);
  // 39 line breaks between the 40 shown lines and one before the closing line about the other 60.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 40);
  EXPECT_LT(shown.size(), 40u * 100);
  EXPECT_TRUE(shown.rfind("\n... and 60 more (Copy takes them all)") != std::string::npos);
  // A list within the limit comes back without a closing line. In the next check one of three is
  // shown, and %1 in the caller's own text is replaced by the 2 left out.
  EXPECT_EQ(ShownChanges({"New: 10.0.0.5"}, 40), "New: 10.0.0.5");
  EXPECT_EQ(ShownChanges({"a", "b", "c"}, 1, "+%1"), "a\n+2");
}

TEST_F(NetworkScanTest, AFloodOfStrayAnswersNeverKeepsStopWaiting) {
  // Datagrams that look like answers but answer nothing, as fast as two
  // threads can send them to the scan's socket: progress goes on being
  // reported and Stop still ends the scan at once.
#ifdef _WIN32
  GTEST_SKIP() << "a flood's pace under wine says nothing of the scan's";
#endif
  std::atomic<bool> stop{false};
  TScanRequest request = Request("127.0.0.110", "127.0.3.254");
  request.TimeoutMs = 5000;
  // Built before the flooders start, since they read its local port and the socket must already be
  // bound by then.
  TNetworkScan scan(request);
  std::atomic<bool> flooding{true};
  std::vector<std::thread> flooders;
  for (int i = 0; i < 2; ++i)
    flooders.emplace_back([&, i] {
      const qz::TSocketHandle socket = qz::OpenSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
      qz::snmp::TSnmpMessage stray;
      stray.PDUType = qz::snmp::pduGetResponse;
      stray.ID = 7 + i;
      stray.AddVarBind("1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.98361.1", qz::snmp::berObjectId);
      const std::string bytes = stray.EncodeMessage();
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(scan.LocalPort());
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // The cap lets a thread end even if flooding is never cleared. The lambda takes i by copy
      // because the loop goes on changing it, and the rest by reference, so the threads must be
      // joined before these locals go.
      for (long sent = 0; flooding && sent < 50'000'000; ++sent)
        qz::SendDatagram(socket, bytes.data(), bytes.size(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
      qz::CloseSocketHandle(socket);
    });
  // (What the flood crowds out of the socket's buffer is lost, answers too:
  // only Stop and progress are asked of the scan here.)
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point stoppedAt;
  int progressCalls = 0;
  scan.Run(stop, [&](const TScanProgress&) {
    ++progressCalls;
    // Stop is set only from a progress report, so the test depends on reports still coming after
    // half a second of flood. If they dried up, stop would stay false and the check after the join
    // would fail.
    if (!stop && std::chrono::steady_clock::now() - start > 500ms) {
      stop = true;
      stoppedAt = std::chrono::steady_clock::now();
    }
  });
  // Taken before the flooders are joined, so that the time they need to finish is not charged to
  // the scan.
  const auto ended = std::chrono::steady_clock::now();
  flooding = false;
  // Joined before any ASSERT: a failed one returns from the test, and destroying a thread that is
  // still joinable ends the whole program.
  for (auto& flooder : flooders) flooder.join();
  ASSERT_TRUE(stop);
  EXPECT_LT(ended - stoppedAt, qz::test::kBlockingWait);
  EXPECT_GT(progressCalls, 3);
}

TEST(ScheduledRescan, PeriodsAndTheWordsOfAChange) {
  // A bare number means minutes, so 90 gives 5400 seconds. Too short a period is raised to
  // kShortestRescanSeconds and too long a one is cut to 366 days, both without an error. "Off" and
  // a mistake both leave Seconds empty, and only Error tells them apart. Blanks around the text
  // are accepted, blanks inside it are not.
  const struct {
    const char* Every;
    std::optional<int32_t> Seconds;
    bool Error;
  } periods[] = {{"", std::nullopt, false},   {"0", std::nullopt, false}, {"off", std::nullopt, false},
                 {"90", 5400, false},         {"45m", 2700, false},       {"6h", 21600, false},
                 {"1d", 86400, false},        {"30s", 30, false},         {"1s", kShortestRescanSeconds, false},
                 {" 2h ", 7200, false},       {"2 h", std::nullopt, true}, {"-5", std::nullopt, true},
                 {"soon", std::nullopt, true}, {"9999d", 366 * 86400, false}};
  for (const auto& c : periods) {
    const TRescanPeriod period = RescanPeriod(c.Every);
    EXPECT_EQ(period.Seconds, c.Seconds) << c.Every;
    EXPECT_EQ(!period.Error.empty(), c.Error) << c.Every;
  }
  using TKind = TListChange::TKind;
  // The rows stay empty because the summary is made from the kinds alone.
  const auto changesOf = [](std::initializer_list<TKind> kinds) {
    std::vector<TListChange> changes;
    for (TKind kind : kinds) changes.push_back({kind, {}, {}});
    return changes;
  };
  // The noun stands only in the first part and takes its number from that part: one gone and two
  // changed gives "1 device gone, 2 changed". Kinds that did not occur are left out, and no
  // changes give an empty text.
  const struct {
    std::vector<TListChange> Changes;
    std::string Words;
  } changes[] = {{{}, ""},
                 {changesOf({TKind::Missing, TKind::Missing, TKind::New}), "2 devices gone, 1 new"},
                 {changesOf({TKind::New}), "1 device new"},
                 {changesOf({TKind::New, TKind::New, TKind::Changed}), "2 devices new, 1 changed"},
                 {changesOf({TKind::Changed}), "1 device changed"},
                 {changesOf({TKind::Missing, TKind::Changed, TKind::Changed}), "1 device gone, 2 changed"}};
  for (const auto& c : changes) EXPECT_EQ(ScanChangeWords(c.Changes), c.Words) << c.Words;
}
