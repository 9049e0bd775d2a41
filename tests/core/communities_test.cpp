// Several read communities: the order a scan tries them in, what each device
// remembers, the file that keeps it, and the requests that use it afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>

#include "capture.h"
#include "device_communities.h"
#include "inventory.h"
#include "network_scan.h"
#include "peers.h"
#include "settings_file.h"
#include "snmp_message.h"

using namespace qz::app;
using namespace qz::test;

namespace {

// Bytes that are not UTF-8 (Latin-1 "été").
const std::string kLatinCommunity = "\xe9t\xe9";

}  // namespace

TEST(ReadCommunities, TheReadCommunityFirstThenTheListedOnesOnce) {
  const struct {
    const char* Read;
    std::string Listed;
    std::vector<std::string> Tried;
  } cases[] = {{"kelvor", "", {"kelvor"}},
               {"kelvor", " site7 , kelvor,,public ,site7", {"kelvor", "site7", "public"}},
               {"", "public", {"", "public"}},
               {"kelvor", "a b," + kLatinCommunity, {"kelvor", "a b", kLatinCommunity}}};
  for (const auto& c : cases) EXPECT_EQ(ScanCommunities(c.Read, c.Listed), c.Tried) << c.Listed;
}

TEST(ReadCommunities, WhatIsRememberedReadsBackByteForByte) {
  const TRememberedCommunities remembered{{"10.0.0.1", "site7"},
                                          {"10.0.0.2", kLatinCommunity},
                                          {"10.0.0.3", "50% off\tthe\r\nrest\x7f"},
                                          {"10.0.0.4", ""}};
  const std::string file = FormatRememberedCommunities(remembered);
  EXPECT_EQ(file.substr(file.find('\n') + 1),
            "10.0.0.1\tsite7\r\n10.0.0.2\t" + kLatinCommunity + "\r\n10.0.0.3\t50%25 off%09the%0D%0Arest%7F\r\n10.0.0.4\t\r\n");
  EXPECT_EQ(ParseRememberedCommunities(file), remembered);
  // A hand-edited file: comments, blank lines, a line without a TAB and a
  // stray "%" do no harm.
  EXPECT_EQ(ParseRememberedCommunities("; note\n\n10.0.0.9\n10.0.0.7\tfull%\n10.0.0.8\t%zz%4\nhost\tx\n"),
            (TRememberedCommunities{{"10.0.0.7", "full%"}, {"10.0.0.8", "%zz%4"}}));
}

TEST(ReadCommunities, AScanRemembersWhatItsDevicesAnsweredAndKeepsThePreviousLists) {
  const std::vector<DeviceRow> replaced{{"10.0.0.1", "", "", "", ""}, {"10.0.0.2", "", "", "", ""},
                                        {"10.0.0.3", "", "", "", ""}};
  const TRememberedCommunities before{{"10.0.0.1", "old"}, {"10.0.0.2", "old"}, {"10.0.0.3", "old"}, {"10.0.0.9", "old"}};
  const TRememberedCommunities answered{{"10.0.0.1", "site7"}, {"10.0.0.2", "kelvor"}, {"10.0.0.4", "public"}};
  // .1 answered another; .2 the read community (it follows the settings
  // again); .3 not found (kept for the previous list); .4 new; .9 was in
  // neither list.
  EXPECT_EQ(RememberedAfterScan(before, replaced, answered, "kelvor"),
            (TRememberedCommunities{{"10.0.0.1", "site7"}, {"10.0.0.3", "old"}, {"10.0.0.4", "public"}}));
  const TDeviceCommunities communities{"kelvor", {{"10.0.0.1", "site7"}}, {}, {}, {}};
  EXPECT_EQ(communities.Of("10.0.0.1"), "site7");
  EXPECT_EQ(communities.Of("10.0.0.2"), "kelvor");
}

namespace {

// Two ranges: .190 answers the read community, .191 another one, .192 bytes
// that are not UTF-8, .193 none of those tried.
std::string CommunitiesLab() {
  return "[127.0.0.190]\ntype = QZ120\nname = Read one\nlocation = A\n\n"
         "[127.0.0.191]\ntype = QZ300\nname = Site seven\nlocation = B\ncommunity = site7\n\n"
         "[127.0.0.192]\ntype = QZ120\nname = Latin\nlocation = C\ncommunity = 0xe974e9\n\n"
         "[127.0.0.193]\ntype = QZ120\nname = Unknown\nlocation = D\ncommunity = secret\n";
}

class CommunitiesTest : public WithSuiteLab<CommunitiesLab, ::testing::Test> {};

// The community of every request sent to address from index from on.
std::vector<std::string> CommunitiesSent(const UdpCapture& capture, const std::string& address, size_t from = 0) {
  std::vector<std::string> sent;
  const auto datagrams = capture.SentTo(address);
  for (size_t i = from; i < datagrams.size(); ++i) {
    qz::snmp::TSnmpMessage request;
    sent.push_back(request.DecodeMessage(datagrams[i].Payload) ? request.Community : "(undecodable)");
  }
  return sent;
}

}  // namespace

TEST_F(CommunitiesTest, EachDeviceIsFoundWithTheCommunityItAnswersAndAskedWithItAfterwards) {
  UdpCapture capture;
  if (!capture.Unavailable().empty()) GTEST_SKIP() << capture.Unavailable();
  TScanRequest request;
  request.Start = AddressValue("127.0.0.190");
  request.Stop = AddressValue("127.0.0.190");
  request.MoreRanges = ParseScanRanges("127.0.0.191-127.0.0.193").Ranges;
  request.Communities = ScanCommunities("kelvor", "site7, " + kLatinCommunity);
  request.TimeoutMs = 150;
  request.Tries = 1;
  TNetworkScan scan(request);
  const std::atomic<bool> stop{false};
  const std::vector<DeviceRow> rows = scan.Run(stop, {});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].SysName, "Site seven");
  EXPECT_EQ(scan.Answered(), (std::map<std::string, std::string>{
                                 {"127.0.0.190", "kelvor"}, {"127.0.0.191", "site7"}, {"127.0.0.192", kLatinCommunity}}));
  // Each community in turn until one is answered; the device's further
  // reads with that one only.
  EXPECT_EQ(CommunitiesSent(capture, "127.0.0.190"), std::vector<std::string>(4, "kelvor"));
  EXPECT_EQ(CommunitiesSent(capture, "127.0.0.191"), (std::vector<std::string>{"kelvor", "site7", "site7", "site7", "site7"}));
  EXPECT_EQ(CommunitiesSent(capture, "127.0.0.192"),
            (std::vector<std::string>{"kelvor", "site7", kLatinCommunity, kLatinCommunity, kLatinCommunity, kLatinCommunity}));
  EXPECT_EQ(CommunitiesSent(capture, "127.0.0.193"), (std::vector<std::string>{"kelvor", "site7", kLatinCommunity}));

  // A poll afterwards asks each device with what it remembers, and each answers.
  const TDeviceCommunities communities{"kelvor", RememberedAfterScan({}, {}, scan.Answered(), "kelvor"), {}, {}, {}};
  EXPECT_EQ(communities.Remembered.size(), 2u);
  const size_t before191 = capture.SentTo("127.0.0.191").size(), before192 = capture.SentTo("127.0.0.192").size();
  const std::filesystem::path folder = std::filesystem::current_path();
  std::filesystem::current_path(QZ_SOURCE_DIR);  // its DeviceFiles
  const TConfFile conf;
  TFleetTypes types(conf);
  TFleetPoller poller(150, 1);
  const auto polled = PollDevices(rows, communities, types, poller, false, stop);
  std::filesystem::current_path(folder);
  for (const TPolledDevice& device : polled) EXPECT_TRUE(device.Answer.Answered);
  EXPECT_EQ(CommunitiesSent(capture, "127.0.0.191", before191), std::vector<std::string>{"site7"});
  EXPECT_EQ(CommunitiesSent(capture, "127.0.0.192", before192), std::vector<std::string>{kLatinCommunity});
}
