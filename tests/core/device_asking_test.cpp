// What a device is learnt to refuse holds for every asker until the
// settings change, and a reading pass learns it from how lists and single
// objects are answered.
#include <gtest/gtest.h>

#include "device_asking.h"
#include "text.h"

using namespace qz::app;

namespace {

constexpr uint32_t kDevice = 0x7F0000E7;

// How the device answers a list: the requests it saw and their sizes.
struct TListAnswer {
  bool Answered;
  int32_t ErrorStatus;
  std::vector<size_t> Sizes;
  TReadPass::TListGet Get() {
    return [this](const std::vector<std::string>& oids, std::vector<std::string>& values, int32_t& errorStatus) {
      Sizes.push_back(oids.size());
      values.assign(oids.size(), "v");
      errorStatus = ErrorStatus;
      return Answered;
    };
  }
};

const std::vector<std::string> kOids{"1.1.0", "1.2.0", "1.3.0", "1.4.0", "1.5.0"};

}  // namespace

TEST(DeviceAsking, WhatOneAskerLearntHoldsForAllUntilTheSettingsChange) {
  TDeviceAsking asking;
  asking.SettingsAre(1000, 2);
  EXPECT_EQ(asking.ObjectsPerRequest(kDevice, 24), 24u);
  EXPECT_TRUE(asking.LearnAsksSingly(kDevice));
  EXPECT_FALSE(asking.LearnAsksSingly(kDevice)) << "news once";
  asking.SettingsAre(1000, 2);
  EXPECT_EQ(asking.ObjectsPerRequest(kDevice, 24), 1u);
  EXPECT_EQ(asking.ObjectsPerRequest(kDevice + 1, 24), 24u);
  asking.SettingsAre(3000, 2);
  EXPECT_EQ(asking.ObjectsPerRequest(kDevice, 24), 24u) << "learnt under a shorter time-out";
}

TEST(DeviceAsking, APassLearnsFromTheAnswersToItsLists) {
  struct Case {
    const char* Name;
    bool ListAnswered;
    int32_t ErrorStatus;
    bool SingleAnswered;
    std::string Learnt;  // empty: the device is still asked in lists
    bool PassUnanswered;
  } cases[] = {
      {"lists answered", true, 0, true, "", false},
      {"tooBig", true, 1, true, qz::Formatted(kListAnsweredWith, {"tooBig"}), false},
      {"a silent list, a single answered", false, 0, true, kListGotNoAnswer, false},
      {"silent altogether", false, 0, false, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDeviceAsking asking;
    TReadPass pass(asking);
    TListAnswer device{c.ListAnswered, c.ErrorStatus, {}};
    pass.Start();
    pass.ReadAhead(kDevice, 2, 1000, 2, kOids, device.Get());
    const std::optional<std::string> ahead = pass.AnsweredAhead(kOids[0]);
    EXPECT_EQ(ahead.has_value(), c.ListAnswered && c.ErrorStatus == 0);
    if (!ahead) {
      ASSERT_TRUE(pass.MayAsk());
      pass.Asked(c.SingleAnswered);
    }
    EXPECT_EQ(pass.TakeLearnt(), c.Learnt);
    EXPECT_EQ(pass.TakeLearnt(), "") << "said once";
    EXPECT_EQ(pass.Unanswered(), c.PassUnanswered);
    EXPECT_EQ(pass.MayAsk(), !c.PassUnanswered);
    // The next pass asks in lists only a device not learnt to refuse them.
    device.Sizes.clear();
    pass.Start();
    pass.ReadAhead(kDevice, 2, 1000, 2, kOids, device.Get());
    EXPECT_EQ(device.Sizes.empty(), !c.Learnt.empty());
  }
}

TEST(DeviceAsking, AnAnsweredPassTakesItsAnswersInOrderAndAnotherOrderAsksAnew) {
  TDeviceAsking asking;
  TReadPass pass(asking);
  TListAnswer device{true, 0, {}};
  pass.Start();
  pass.ReadAhead(kDevice, 2, 1000, 2, kOids, device.Get());
  EXPECT_EQ(device.Sizes, (std::vector<size_t>{2, 2, 1}));
  EXPECT_TRUE(pass.AnsweredAhead("1.1.0"));
  EXPECT_FALSE(pass.AnsweredAhead("1.3.0")) << "out of order";
  EXPECT_FALSE(pass.AnsweredAhead("1.2.0")) << "what was read ahead is gone";
}

TEST(DeviceAsking, PanelObjectsPerRequestIsBounded) {
  struct Case {
    const char* Set;
    size_t Taken;
  } cases[] = {{"", 1}, {"0", 1}, {"-5", 1}, {"16", 16}, {"64", 64}, {"65", 64}, {"many", 1}};
  for (const Case& c : cases) {
    qz::app::TConfFile conf;
    conf.Set("Panel/ObjectsPerRequest", c.Set);
    EXPECT_EQ(TDeviceAsking::PanelObjectsPerRequest(conf), c.Taken) << c.Set;
  }
}

// Every writer (the panel, the system group, a write to many devices) makes
// its request the same way: the base's time-out and tries, the device's write
// access over the write community.
TEST(DeviceWrite, ARequestGoesWithTheDevicesWriteAccess) {
  qz::snmp::TSNMPdata base;
  base.Host = "127.0.0.1";
  base.Community = "public";
  base.TimeOut = 700;
  base.RetryCount = 3;
  base.OID = "1.3.6.1.2.1.1.1.0";
  auto credentials = std::make_shared<const qz::snmp::TCredentials>();
  struct Case {
    const char* What;
    TDeviceAccess Access;
    std::string Community;
    bool Credentials;
    std::string Refusal;
  };
  const Case cases[] = {
      {"SNMPv1: the write community", {}, "private", false, ""},
      {"a profile's own community", {nullptr, "site-write", "", false, "site"}, "site-write", false, ""},
      {"SNMPv3: the profile's credentials", {credentials, "", "", false, "v3"}, "private", true, ""},
      {"kept from being asked", {nullptr, "", "no profile", false, ""}, "private", false, "no profile"},
  };
  for (const Case& c : cases) {
    const qz::snmp::TSNMPdata write =
        WriteRequest(base, "127.0.0.231", "1.3.6.1.4.1.9.1.0", "2", qz::snmp::berInteger, "private", c.Access);
    EXPECT_EQ(write.Host, "127.0.0.231") << c.What;
    EXPECT_EQ(write.OID, "1.3.6.1.4.1.9.1.0") << c.What;
    EXPECT_EQ(write.Value, "2") << c.What;
    EXPECT_EQ(write.ValueType, qz::snmp::berInteger) << c.What;
    EXPECT_EQ(write.TimeOut, 700) << c.What;
    EXPECT_EQ(write.RetryCount, 3) << c.What;
    EXPECT_EQ(write.Community, c.Community) << c.What;
    EXPECT_EQ(write.Credentials != nullptr, c.Credentials) << c.What;
    EXPECT_EQ(write.Refusal, c.Refusal) << c.What;
  }
}

TEST(DeviceWrite, WhatAWriteCameToOnceReadBack) {
  EXPECT_EQ(WriteOutcome(false, true, true), TWriteOutcome::NotWritten);
  EXPECT_EQ(WriteOutcome(true, false, false), TWriteOutcome::NotReadBack);
  EXPECT_EQ(WriteOutcome(true, true, false), TWriteOutcome::HoldsOther);
  EXPECT_EQ(WriteOutcome(true, true, true), TWriteOutcome::Holds);
  // Only a write nobody answered, to a device whose reads are answered, blames the write community.
  EXPECT_EQ(WriteFailure("no answer from 127.0.0.1", false, true), kWriteUnansweredReadsWork);
  EXPECT_EQ(WriteFailure("no answer from 127.0.0.1", false, false), "no answer from 127.0.0.1");
  EXPECT_EQ(WriteFailure("the value is wrong", true, true), "the value is wrong");
}
