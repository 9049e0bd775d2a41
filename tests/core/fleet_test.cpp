// The fleet watch without a window: limits on values, what a poll makes of a
// device, when a state counts as changed, and the poller against lab agents.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "command_line.h"
#include "conf_file.h"
#include "description_file.h"
#include "fleet_poller.h"
#ifdef __linux__
#include "fleet_responder.h"
#endif
#include "fleet_state.h"
#include "peers.h"
#include "scan_range.h"
#include "settings_file.h"

using namespace qz::app;
using namespace qz::test;

namespace {

// The three numbers of an M line are offset, factor and decimals: a reply of 1234 for "Load, A"
// with two decimals is 12.34. The P line sits between the LEDs and the values on purpose, so that
// positions among the asked objects differ from positions among the records.
const char* const kTwoLedsThreeValues =
    "A\tMains A\t1.3.6.1.4.1.98361.3.2.1.0\r\n"
    "A\tDoor\t1.3.6.1.4.1.98361.3.2.7.0\r\n"
    "P\tE\tFans,Off,Low,High,\t1.3.6.1.4.1.98361.3.4.2.0\r\n"
    "M\tTemp., C\t0\t1\t1\t1.3.6.1.4.1.98361.3.3.1.0\r\n"
    "M\tMains A, V\t0\t1\t0\t1.3.6.1.4.1.98361.3.3.2.0\r\n"
    "M\tLoad, A\t0\t1\t2\t1.3.6.1.4.1.98361.3.3.5.0\r\n";

// A poll as compact text: "-" no answer, "refused:<why>" credentials
// refused, "unasked" not asked; otherwise the replies of the two LEDs and
// three values of kTwoLedsThreeValues, blank-separated.
TFleetObservation Poll(const TFleetType& type, const std::string& replies, const TValueLimits& limits = {}) {
  // One reading for each record, the parameter's too, since Observe finds readings by record
  // number. Those not filled below stay unanswered.
  std::vector<TObjectReading> readings(type.Description.Records.size());
  if (replies == "-" || replies == "unasked" || replies.starts_with("refused:")) {
    TFleetObservation seen = Observe(type, readings, false, limits, '.');
    // Observe is told just that no answer came. These two fields, set afterwards, are what turn
    // the mark from no answer into not asked or cannot be asked.
    seen.NotAsked = replies == "unasked";
    if (replies.starts_with("refused:")) seen.Refused = replies.substr(8);
    return seen;
  }
  size_t from = 0;
  for (const size_t record : type.Asked) {
    // The last reply has no blank after it, so the end of the text closes it. Five objects need
    // four blanks: "    " gives five empty replies, while a text with fewer blanks would put the
    // start past the end and make substr throw.
    const auto blank = std::min(replies.find(' ', from), replies.size());
    readings[record] = ObjectReadingOf(type.Description.Records[record], true, replies.substr(from, blank - from));
    from = blank + 1;
  }
  return Observe(type, readings, true, limits, '.');
}

TFleetType TestType(const std::string& shown = {}) {
  // Static, so that the pointer given to FleetType stays good for as long as any test holds a type
  // made from it.
  static const DeviceDescription description = ParseDeviceDescription(kTwoLedsThreeValues);
  return FleetType("QZ300", &description, shown);
}

TValueLimits Limits(const std::string& confText) { return LimitsFromConf(ParseConf(confText)); }

}  // namespace

// Both bounds belong to the range: 45 is inside "-10..45" and 45.01 is not. Either side may be
// left open, but not both, and a low above its high is refused. So is nan, with which any
// comparison is false, so it could bound nothing. A decimal comma is read as a point, and the
// limit is written back in one plain form without blanks or a plus sign.
TEST(ValueLimit, ReadsLowHighAndHalfOpenRanges) {
  struct Case {
    const char* Text;
    bool Valid;
    double Inside;
    double Outside;
    const char* Written;
  } cases[] = {
      {"-10..45", true, 45, 45.01, "-10..45"},
      {" -10 .. 45 ", true, -10, -10.5, "-10..45"},
      {"..45", true, -1e9, 46, "..45"},
      {"12,5..", true, 12.5, 12.4, "12.5.."},
      {"+1..2", true, 1.5, 0, "1..2"},
      {"45..-10", false, 0, 0, ""},
      {"..", false, 0, 0, ""},
      {"10", false, 0, 0, ""},
      {"a..b", false, 0, 0, ""},
      {"1..2x", false, 0, 0, ""},
      {"nan..1", false, 0, 0, ""},
      {"", false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const auto limit = ParseValueLimit(c.Text);
    ASSERT_EQ(limit.has_value(), c.Valid);
    // A refused text leaves no limit to try, so the numbers in its row are fillers.
    if (!limit) continue;
    EXPECT_FALSE(limit->Outside(c.Inside));
    EXPECT_TRUE(limit->Outside(c.Outside));
    EXPECT_EQ(ValueLimitText(*limit), c.Written);
  }
}

TEST(ValueLimit, TheConfNamesTypeAndCaptionAndBadLinesAreSaid) {
  const TValueLimits limits = Limits(
      "[Limits]\nQZ300/Temp., C = -10..45\nQZ300/Load, A = ..2\nQZ300 = 1..2\nQZ120/Mains A, V = high\n"
      "[Fleet]\nQZ300/Mains A, V = 1..2\n");
  // The key splits at the slash, and the caption after it keeps its own commas, points and blanks.
  ASSERT_NE(limits.Find("QZ300", "Temp., C"), nullptr);
  EXPECT_EQ(ValueLimitText(*limits.Find("QZ300", "Temp., C")), "-10..45");
  EXPECT_NE(limits.Find("QZ300", "Load, A"), nullptr);
  EXPECT_EQ(limits.Find("QZ120", "Temp., C"), nullptr);
  EXPECT_EQ(limits.Find("QZ300", "Mains A, V"), nullptr);  // not in [Limits]
  // A bad line is reported with its section and key and does not cost the good lines beside it.
  // The problems come in the order of the conf.
  EXPECT_EQ(limits.Problems(), (std::vector<std::string>{"Limits/QZ300: the key is not <type>/<value caption>",
                                                          "Limits/QZ120/Mains A, V: \"high\" is not low..high"}));
}

TEST(FleetPoll, ShowsTheFirstTwoValuesOrTheChosenOnes) {
  EXPECT_EQ(FleetOids(TestType()).size(), 5u);  // the LEDs and values; never the parameter
  // The replies go to Mains A, Door, Temp., Mains A, V and Load in turn. Door answers 1, so it is
  // lit and the device is in alarm; 235 with one decimal is 23.5, and 230 with none stays 230.
  const TFleetObservation first = Poll(TestType(), "0 1 235 230 1234");
  ASSERT_EQ(first.Values.size(), 2u);
  EXPECT_EQ(first.Values[0].Caption, "Temp., C");
  EXPECT_EQ(first.Values[0].Shown, "23.5");
  EXPECT_EQ(first.Values[1].Shown, "230");
  EXPECT_EQ(first.LitLeds, std::vector<std::string>{"Door"});
  EXPECT_EQ(first.Mark(), TFleetMark::Alarm);

  // The choice is split at semicolons and trimmed of blanks. A caption the type does not have is
  // skipped, and the values come in the order chosen, not in that of the description.
  const TFleetObservation chosen = Poll(TestType(" Load, A ;Nothing;Temp., C"), "0 0 235 230 1234");
  ASSERT_EQ(chosen.Values.size(), 2u);
  EXPECT_EQ(chosen.Values[0].Shown, "12.3");
  EXPECT_EQ(chosen.Values[1].Caption, "Temp., C");
  EXPECT_EQ(chosen.Mark(), TFleetMark::Normal);

  // A type without a description is still asked for the standard sysUpTime object, so that a
  // device that answers can be told from a silent one.
  const TFleetType undescribed = FleetType("QZ999", nullptr, "");
  EXPECT_EQ(FleetOids(undescribed), std::vector<std::string>{"1.3.6.1.2.1.1.3.0"});
  EXPECT_EQ(Observe(undescribed, {}, true, {}, '.').Mark(), TFleetMark::NoDescription);
  EXPECT_EQ(Observe(undescribed, {}, false, {}, '.').Mark(), TFleetMark::NoAnswer);
}

TEST(FleetPoll, AValueOutsideItsLimitsIsAnAlarm) {
  const TValueLimits limits = Limits("[Limits]\nQZ300/Load, A = ..10\nQZ300/Temp., C = -10..45\n");
  const TFleetObservation seen = Poll(TestType(), "0 0 235 230 1234", limits);
  EXPECT_EQ(seen.Mark(), TFleetMark::Alarm);
  // Load is the third value, so it is not among the two shown, yet 1234 is 12.34 and lies above
  // 10.
  ASSERT_EQ(seen.OutOfLimits.size(), 1u);  // a value the table does not show counts too
  EXPECT_EQ(seen.OutOfLimits[0].Caption, "Load, A");
  EXPECT_EQ(seen.OutOfLimits[0].Shown, "12.3");
  EXPECT_FALSE(seen.Values[0].OutOfLimits);
  // 460 is 46.0, above the 45 allowed, while 999 is 9.99 and stays below the 10 for Load. The flag
  // is on the shown value itself, so a table can mark it.
  EXPECT_EQ(Poll(TestType(), "0 0 460 230 999", limits).Values[0].OutOfLimits, true);
  EXPECT_EQ(Poll(TestType(), "0 0 235 230 999", limits).Mark(), TFleetMark::Normal);
}

// A new state must be seen in as many polls running as the count says, and a poll that shows the
// confirmed state again starts the count anew. With a count of 2, the first "1 0" is only noted
// and the second reports "Mains A on". The first state confirmed is a starting point and raises
// nothing, even when it is silence.
TEST(FleetStates, AChangeCountsOnceTheConfirmCountOfPollsAgree) {
  // Each poll of a sequence, and the change (its words) it confirms, if any.
  struct Step {
    // The words also show what is compared. After silence the lit LEDs are all named again, Door
    // too, though it was lit before. Two different reasons for a refusal are two states, whereas
    // empty replies and junk are the same one, so going from one to the other says nothing.
    const char* Replies;
    const char* Change;  // "" none
  };
  struct Case {
    const char* Name;
    int Confirm;
    std::vector<Step> Steps;
  } cases[] = {
      {"the first state raises nothing", 2, {{"0 0 1 1 1", ""}, {"0 0 1 1 1", ""}, {"0 0 1 1 1", ""}}},
      {"an alarm after two polls", 2,
       {{"0 0 1 1 1", ""}, {"0 0 1 1 1", ""}, {"1 0 1 1 1", ""}, {"1 0 1 1 1", "Mains A on"}, {"1 0 1 1 1", ""}}},
      {"one lost datagram raises nothing", 2,
       {{"0 0 1 1 1", ""}, {"0 0 1 1 1", ""}, {"-", ""}, {"0 0 1 1 1", ""}, {"-", ""}, {"0 0 1 1 1", ""}}},
      {"a flapping LED below the count", 3,
       {{"0 0 1 1 1", ""}, {"0 0 1 1 1", ""}, {"0 0 1 1 1", ""}, {"1 0 1 1 1", ""}, {"1 0 1 1 1", ""},
        {"0 0 1 1 1", ""}, {"1 0 1 1 1", ""}, {"1 0 1 1 1", ""}, {"0 0 1 1 1", ""}}},
      {"silence and the answer again", 2,
       {{"0 1 1 1 1", ""}, {"0 1 1 1 1", ""}, {"-", ""}, {"-", "no answer"}, {"1 1 1 1 1", ""},
        {"1 1 1 1 1", "answers again, Mains A on, Door on"}}},
      {"values move within the state", 1, {{"0 0 1 1 1", ""}, {"0 0 7 8 9", ""}, {"0 1 7 8 9", "Door on"}}},
      {"two LEDs change at once", 1, {{"1 0 1 1 1", ""}, {"0 1 1 1 1", "Door on, Mains A off"}}},
      {"a count of one", 1, {{"-", ""}, {"0 0 1 1 1", "answers again"}}},
      {"an LED neither off nor on", 1,
       {{"0 0 1 1 1", ""}, {"2 0 1 1 1", "Mains A state unknown"}, {"1 0 1 1 1", "Mains A on"}, {"0 0 1 1 1", "Mains A off"},
        {"0 x 1 1 1", "Door state unknown"}}},
      {"credentials refused, then silence", 2,
       {{"0 0 1 1 1", ""}, {"0 0 1 1 1", ""}, {"refused:wrong authentication password", ""},
        {"refused:wrong authentication password", "cannot be asked: wrong authentication password"},
        {"refused:unknown user", ""}, {"refused:unknown user", "cannot be asked: unknown user"}, {"-", ""},
        {"-", "no answer"}, {"0 0 1 1 1", ""}, {"0 0 1 1 1", "answers again"}}},
      {"the settings stop asking", 1, {{"1 0 1 1 1", ""}, {"unasked", "not asked"}, {"1 0 1 1 1", "answers again, Mains A on"}}},
      {"none of its objects, then all of them", 1,
       {{"0 0 1 1 1", ""},
        {"    ", "needs attention: the device did not answer its objects"},
        {"x y junk noise zz", ""},
        {"0 0 1 1 1", "answers again"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // New states for each case: one address serves them all, and a state confirmed in an earlier
    // case would turn a first poll into a change.
    TFleetStates states(c.Confirm);
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      SCOPED_TRACE(i);
      const auto change = states.Take("127.0.0.1", Poll(TestType(), c.Steps[i].Replies));
      EXPECT_EQ(change ? ChangeWords(*change) : "", c.Steps[i].Change);
    }
  }
}

// The marks have a rank: a lit LED beside an unknown one is an alarm, and an unknown LED outranks
// a normal one. One usable reply is enough to keep a device from counting as not answering its
// objects: "2 2 1  " has just the first value, and its mark comes from the LEDs.
TEST(FleetStates, EveryStateButNormalAndUnaskedWaitsForTheOperator) {
  struct Case {
    const char* Replies;
    TFleetMark Mark;
    bool Attention;
    const char* Words;
  } cases[] = {
      {"0 0 1 1 1", TFleetMark::Normal, false, "normal"},
      {"unasked", TFleetMark::NotAsked, false, "not asked"},
      {"2 0 1 1 1", TFleetMark::LedUnknown, true, "LED state unknown"},
      {"2 1 1 1 1", TFleetMark::Alarm, true, "alarm"},
      // Exceptions (empty replies) or text where the type's objects belong.
      {"    ", TFleetMark::ObjectsUnanswered, true, "needs attention: the device did not answer its objects"},
      {"x y junk noise zz", TFleetMark::ObjectsUnanswered, true, "needs attention: the device did not answer its objects"},
      {"2 2 1  ", TFleetMark::LedUnknown, true, "LED state unknown"},  // one object answered
      {"refused:wrong privacy password", TFleetMark::CannotAsk, true, "cannot be asked: wrong privacy password"},
      {"-", TFleetMark::NoAnswer, true, "no answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Replies);
    const TFleetObservation seen = Poll(TestType(), c.Replies);
    EXPECT_EQ(seen.Mark(), c.Mark);
    EXPECT_EQ(NeedsAttention(seen.Mark(), false), c.Attention);
    // Once acknowledged, no state in the table asks for attention, whatever its mark.
    EXPECT_FALSE(NeedsAttention(seen.Mark(), true));
    EXPECT_EQ(seen.StateWords(), c.Words);
  }
  EXPECT_EQ(Poll(TestType(), "2 x 1 1 1").UnknownLeds, (std::vector<std::string>{"Mains A", "Door"}));
}

TEST(FleetStates, APollThatNeedsNoSecondConfirmsAtOnce) {
  TFleetStates states(3);
  // The last argument makes a single poll enough although the count is 3. The first call sets the
  // starting state, without which the second would have nothing to differ from.
  states.Take("a", Poll(TestType(), "0 0 1 1 1"), true);
  const auto change = states.Take("a", Poll(TestType(), "1 0 1 1 1"), true);
  ASSERT_TRUE(change);
  EXPECT_EQ(ChangeWords(*change), "Mains A on");
  EXPECT_FALSE(states.Take("a", Poll(TestType(), "0 0 1 1 1"))) << "an ordinary poll still waits for the others";
  // The one ordinary poll showing normal has not replaced the confirmed state, which is still the
  // alarm.
  ASSERT_NE(states.Confirmed("a"), nullptr);
  EXPECT_EQ(states.Confirmed("a")->Mark(), TFleetMark::Alarm);
}

TEST(FleetStates, AnAcknowledgedAlarmIsQuietUntilItLeavesTheAlarm) {
  TFleetStates states(1);
  const TFleetType type = TestType();
  states.Take("a", Poll(type, "0 0 1 1 1"));
  // The device is in its normal state, so there is nothing to quieten and the call returns false.
  EXPECT_FALSE(states.Acknowledge("a"));  // nothing to acknowledge
  auto change = states.Take("a", Poll(type, "1 0 1 1 1"));
  ASSERT_TRUE(change && change->Notify);
  EXPECT_EQ(change->Now, TFleetMark::Alarm);
  EXPECT_TRUE(NeedsAttention(TFleetMark::Alarm, states.Acknowledged("a")));
  ASSERT_TRUE(states.Acknowledge("a"));
  EXPECT_FALSE(NeedsAttention(TFleetMark::Alarm, states.Acknowledged("a")));
  // The change is still returned, so it can be recorded, but Notify is false because the device
  // never left the alarm that was acknowledged.
  change = states.Take("a", Poll(type, "1 1 1 1 1"));  // another LED: still an alarm
  ASSERT_TRUE(change);
  EXPECT_FALSE(change->Notify);
  EXPECT_TRUE(states.Acknowledged("a"));
  // Leaving the alarm is itself told, and it drops the acknowledgement. Were that kept, the new
  // alarm below would pass in silence.
  change = states.Take("a", Poll(type, "0 0 1 1 1"));
  ASSERT_TRUE(change);
  EXPECT_TRUE(change->Notify);
  EXPECT_FALSE(states.Acknowledged("a"));
  change = states.Take("a", Poll(type, "1 0 1 1 1"));  // a new alarm is told again
  ASSERT_TRUE(change);
  EXPECT_TRUE(change->Notify);
}

TEST(FleetStates, ALimitCrossedAndBackIsSaidWithItsValue) {
  const TValueLimits limits = Limits("[Limits]\nQZ300/Temp., C = -10..45\n");
  TFleetStates states(1);
  states.Take("a", Poll(TestType(), "0 0 235 1 1", limits));
  // 461 is 46.1, above the high of 45. The words carry the value and the limit as they were when
  // it was crossed.
  auto change = states.Take("a", Poll(TestType(), "0 0 461 1 1", limits));
  ASSERT_TRUE(change);
  EXPECT_EQ(ChangeWords(*change), "Temp., C 46.1 outside -10..45");
  // Being outside is the state, not the value: 46.1 moving to 47.0 changes nothing, and without
  // this each poll of a drifting value would raise a change.
  EXPECT_FALSE(states.Take("a", Poll(TestType(), "0 0 470 1 1", limits)));  // still outside
  change = states.Take("a", Poll(TestType(), "0 0 300 1 1", limits));
  ASSERT_TRUE(change);
  EXPECT_EQ(ChangeWords(*change), "Temp., C within its limits");
}

TEST(FleetStates, OneNotificationTellsTheChangesOfAPoll) {
  const auto one = NotificationText({"Hall 2 (QZ300): Mains A on"});
  EXPECT_EQ(one.Summary, "1 device changed");
  EXPECT_EQ(one.Body, "Hall 2 (QZ300): Mains A on");
  const auto three = NotificationText({"Hall 2 (QZ300): Mains A on", "b: no answer", "c: answers again"});
  EXPECT_EQ(three.Summary, "3 devices changed");
  EXPECT_EQ(three.Body, "Hall 2 (QZ300): Mains A on; b: no answer; c: answers again");
  // The body names ten changes and counts the rest, 25 less 10 being 15, while the summary counts
  // them all. The second argument replaces the closing words, with %1 standing for the number left
  // out, which is 2 of 12.
  const auto many = NotificationText(std::vector<std::string>(25, "d: no answer"));
  EXPECT_EQ(many.Summary, "25 devices changed");
  EXPECT_TRUE(many.Body.ends_with("; d: no answer; ... and 15 more")) << many.Body;
  EXPECT_TRUE(NotificationText(std::vector<std::string>(12, "e"), "+%1").Body.ends_with("; e; +2"));
}

namespace {

std::string FleetLab() {
  return
    "[127.0.0.241]\ntype = QZ300\nfirmware = SNMP station vers. 2.10\nname = Hall 2\nlocation = A\n"
    "set 1.3.6.1.4.1.98361.3.2.7.0 = 1\nset 1.3.6.1.4.1.98361.3.3.1.0 = 461\n"
    "[127.0.0.242]\ntype = QZ120\nfirmware = SNMP station vers. 1.05\nname = Rack\nlocation = B\n";
}

class FleetPollerTest : public WithSuiteLab<FleetLab, ::testing::Test> {};

// The objects come from the type's own description file in the source tree. The description lives
// just for this call, which is enough because the OIDs are returned as strings of their own.
std::vector<std::string> Oids(const std::string& type) {
  const DeviceDescription description = ParseDeviceDescription(ReadFileBytes(std::string(QZ_SOURCE_DIR) + "/DeviceFiles/" + type + ".par"));
  return FleetOids(FleetType(type, &description, ""));
}

}  // namespace

TEST_F(FleetPollerTest, AsksEachDeviceForItsListAndGetsWhatSnmpgetGets) {
  TFleetPoller poller(200, 2);
  ASSERT_EQ(poller.Error(), 0);
  std::vector<TFleetQuery> queries{{AddressValue("127.0.0.241"), Oids("QZ300"), "kelvor", nullptr},
                                   {AddressValue("127.0.0.242"), Oids("QZ120"), "kelvor", nullptr},
                                   {AddressValue("127.0.0.243"), Oids("QZ120"), "kelvor", nullptr}};
  // An object the agent does not hold makes it refuse the list: it is then
  // asked one object at a time, and the rest still answers.
  queries[1].Oids.push_back("1.3.6.1.4.1.98361.9.9.9.0");
  // Guards the test itself: with a description that gave no objects, the loop below would compare
  // nothing and still pass.
  ASSERT_GT(queries[0].Oids.size(), 10u);
  std::atomic<bool> stop{false};
  const auto answers = poller.Poll(queries, stop);
  ASSERT_EQ(answers.size(), 3u);
  for (size_t device = 0; device < 2; ++device) {
    const std::string address = DottedAddress(queries[device].Address);
    SCOPED_TRACE(address);
    ASSERT_TRUE(answers[device].Answered);
    for (size_t i = 0; i < queries[device].Oids.size(); ++i) {
      ASSERT_TRUE(answers[device].Values[i]);
      // An object the agent does not hold has a value that is present but empty. That keeps its
      // place in the list, so the replies after it still match their OIDs.
      if (queries[device].Oids[i].starts_with("1.3.6.1.4.1.98361.9."))
        EXPECT_EQ(*answers[device].Values[i], "");
      else
        EXPECT_EQ(*answers[device].Values[i], SnmpGetText(address, queries[device].Oids[i]));
    }
  }
  EXPECT_EQ(*answers[0].Values[6], "1");  // the Door LED set in the lab
  // Learnt for each device by itself: the refusal of the second leaves the first being asked in
  // lists.
  EXPECT_FALSE(poller.AsksSingly(queries[0].Address));
  EXPECT_TRUE(poller.AsksSingly(queries[1].Address));
  EXPECT_FALSE(answers[2].Answered);
  // A silent device still has a place for each object, but with no value in it, unlike the empty
  // text of an object that is not held.
  EXPECT_FALSE(answers[2].Values[0]);
  // The next poll asks the refusing device an object at a time at once.
  const auto again = poller.Poll(queries, stop);
  EXPECT_TRUE(again[1].Answered);
  // Asking one object at a time from the start must give the same values as the first poll, which
  // had to fall back to it.
  EXPECT_EQ(again[1].Values, answers[1].Values);
}

#ifdef __linux__
// The fleet's benchmarks ask a responder in place of a thousand agents: it
// answers what net-snmp's agent of the lab answers, lists and refusals alike.
TEST_F(FleetPollerTest, TheResponderAnswersAsTheLabsAgentDoes) {
  FleetResponder responder(std::string(QZ_SOURCE_DIR) + "/DeviceFiles/QZ120.par", AddressValue("127.0.0.247"), 1,
                           "127.0.0.247");
  // Checked before any poll, since a responder that did not start would look like a silent device
  // further down.
  ASSERT_EQ(responder.Failure(), "");
  std::vector<std::string> oids = Oids("QZ120");
  oids.push_back("1.3.6.1.4.1.98361.2.4.1.0");  // a parameter
  // The queries take their own copies of the OIDs, so the object that nobody holds, added next,
  // goes into the refused queries and not into these.
  std::vector<TFleetQuery> lists{{AddressValue("127.0.0.242"), oids, "kelvor", nullptr}, {AddressValue("127.0.0.247"), oids, "kelvor", nullptr}};
  oids.push_back("1.3.6.1.4.1.98361.9.9.9.0");
  std::vector<TFleetQuery> refused{{AddressValue("127.0.0.242"), oids, "kelvor", nullptr}, {AddressValue("127.0.0.247"), oids, "kelvor", nullptr}};
  TFleetPoller poller(200, 2);
  std::atomic<bool> stop{false};
  // The lists must go first. The refused queries teach the poller to ask both devices singly, and
  // after that the other queries would no longer be sent as lists.
  for (const auto* queries : {&lists, &refused}) {
    const auto answers = poller.Poll(*queries, stop);
    ASSERT_TRUE(answers[0].Answered && answers[1].Answered);
    EXPECT_EQ(answers[1].Values, answers[0].Values);
    // Compared after each round, so the responder has to accept a list the agent accepts and
    // refuse one the agent refuses, not just end with the same values.
    EXPECT_EQ(poller.AsksSingly((*queries)[1].Address), poller.AsksSingly((*queries)[0].Address));
  }
  EXPECT_TRUE(poller.AsksSingly(AddressValue("127.0.0.247")));
  // Two polls answered in lists would need few requests. The refusal makes each object a request
  // of its own, so the count must go beyond two.
  EXPECT_GT(responder.RequestsAnswered(), 2);
}
#endif

// A poll's status says the worst; the line beside it says all that is not normal.
TEST(FleetPoll, TheCommandSaysWhatIsNotNormalWorstFirst) {
  using M = TFleetMark;
  // Normal devices are left out of the parts but counted in the total: two alarms, one silent and
  // one normal give "of 4 devices". The order of the parts is that of the ranks, not that of the
  // marks given, so cannot be asked comes before not asked. With nothing to report, the text is
  // empty.
  const struct {
    std::vector<TFleetMark> Marks;
    const char* Said;
  } cases[] = {
      {{}, ""},
      {{M::Normal, M::Normal}, ""},
      {{M::Alarm, M::Normal, M::NoAnswer, M::Alarm}, "2 alarm, 1 no answer of 4 devices"},
      {{M::ObjectsUnanswered}, "1 objects not answered of 1 device"},
      {{M::NotAsked, M::CannotAsk, M::Normal}, "1 cannot be asked, 1 not asked of 3 devices"},
  };
  for (const auto& c : cases) EXPECT_EQ(PollSummary(c.Marks), c.Said);
}
