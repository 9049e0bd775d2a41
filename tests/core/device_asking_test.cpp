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
