/*
 * Turns the answers of a poll into a device's state and decides when that state has changed.
 * FleetType picks the records a type is asked, FleetOids lists their objects in the same order,
 * and Observe judges the readings, which are kept by record index. TFleetStates holds for each
 * address the last confirmed observation and a candidate that must repeat before it takes over; a
 * takeover yields a TFleetChange, whose parts ChangePartWords puts into words. Observe leaves
 * Refused and NotAsked at their defaults, so a caller has to set them before it asks for the mark
 * or hands the observation to Take.
 */
#include "fleet_state.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "conf_file.h"
#include "event_log.h"
#include "measured_value.h"
#include "sys_descr.h"
#include "text.h"

namespace qz::app {
namespace {

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// What changed between two confirmed states.
std::vector<TChangePart> ChangeParts(const TFleetObservation& was, const TFleetObservation& now) {
  using TKind = TChangePart::TKind;
  // The states in which nothing can be said of single LEDs or values come first and return alone,
  // in the order Mark tests them. Going on would compare empty lists and report each LED lit
  // before as switched off.
  if (now.NotAsked) return {{TKind::NotAsked, {}, {}, {}}};
  if (!now.Refused.empty()) return {{TKind::CannotAsk, now.Refused, {}, {}}};
  if (!now.Answered) return {{TKind::NoAnswer, {}, {}, {}}};
  if (now.ObjectsUnanswered) return {{TKind::ObjectsUnanswered, {}, {}, {}}};
  std::vector<TChangePart> parts;
  if (!was.Answered || was.ObjectsUnanswered) parts.push_back({TKind::AnswersAgain, {}, {}, {}});
  // An earlier state without readings is replaced by an empty one, so a device that answers again
  // has each LED now on and each value now outside listed anew beside AnswersAgain.
  const TFleetObservation& before = was.Answered && !was.ObjectsUnanswered ? was : TFleetObservation{};
  for (const std::string& led : now.LitLeds)
    if (!Contains(before.LitLeds, led)) parts.push_back({TKind::LedOn, led, {}, {}});
  for (const std::string& led : now.UnknownLeds)
    if (!Contains(before.UnknownLeds, led)) parts.push_back({TKind::LedUnknown, led, {}, {}});
  // A LED that goes from on to unknown is already reported as LedUnknown, so it counts as off only
  // when it is in neither of the new lists.
  for (const std::string& led : before.LitLeds)
    if (!Contains(now.LitLeds, led) && !Contains(now.UnknownLeds, led)) parts.push_back({TKind::LedOff, led, {}, {}});
  for (const std::string& led : before.UnknownLeds)
    if (!Contains(now.LitLeds, led) && !Contains(now.UnknownLeds, led)) parts.push_back({TKind::LedOff, led, {}, {}});
  // Breaches compare by caption alone: a value going from 52.0 to 53.0 outside the same limits
  // gives no new part.
  for (const TLimitBreach& breach : now.OutOfLimits)
    if (std::find(before.OutOfLimits.begin(), before.OutOfLimits.end(), breach) == before.OutOfLimits.end())
      parts.push_back({TKind::OutsideLimits, breach.Caption, breach.Shown, breach.Limit});
  for (const TLimitBreach& breach : before.OutOfLimits)
    if (std::find(now.OutOfLimits.begin(), now.OutOfLimits.end(), breach) == now.OutOfLimits.end())
      parts.push_back({TKind::WithinLimits, breach.Caption, {}, {}});
  // Compared with was, not before: whether a description was read is known even for a device that
  // did not answer.
  if (was.Described != now.Described) parts.push_back({now.Described ? TKind::Described : TKind::NoDescription, {}, {}, {}});
  return parts;
}

// Text that is not a number gives the fallback, while a number out of range is moved to the
// nearest bound: for the interval "abc" keeps 30, "2" becomes 5 and "9999" becomes 3600.
int BoundedNumber(const std::string& text, int fallback, int low, int high) {
  int32_t value = 0;
  if (!ParseInt32(Trimmed(text, " \t"), value)) return fallback;
  return std::clamp<int>(value, low, high);
}

}  // namespace

TFleetSettings FleetSettingsFrom(const TConfFile& conf) {
  TFleetSettings settings;
  // Only the exact text "1" switches this on; a missing key or another word leaves it off.
  settings.Watch = conf.Value("Fleet/Watch") == "1";
  settings.Open = conf.Value("Fleet/Open") == "1";
  settings.IntervalSeconds = BoundedNumber(conf.Value("Fleet/Interval"), settings.IntervalSeconds, 5, 3600);
  settings.Confirm = BoundedNumber(conf.Value("Fleet/Confirm"), settings.Confirm, 1, 10);
  settings.OnChange = conf.Value("Fleet/OnChange");
  return settings;
}

std::string FleetValuesKey(const std::string& type) { return "Fleet/Values/" + type; }

const char* FleetMarkName(TFleetMark mark) {
  switch (mark) {
    case TFleetMark::Normal:
      return QZ_SHOWN_TEXT("Shown", "normal");
    case TFleetMark::NotAsked:
      return QZ_SHOWN_TEXT("Shown", "not asked");
    case TFleetMark::LedUnknown:
      return QZ_SHOWN_TEXT("Shown", "LED state unknown");
    case TFleetMark::ObjectsUnanswered:
      return QZ_SHOWN_TEXT("Shown", "objects not answered");
    case TFleetMark::CannotAsk:
      return QZ_SHOWN_TEXT("Shown", "cannot be asked");
    case TFleetMark::NoDescription:
      return QZ_SHOWN_TEXT("Shown", "no description file");
    case TFleetMark::NoAnswer:
      return QZ_SHOWN_TEXT("Shown", "no answer");
    case TFleetMark::Alarm:
      return QZ_SHOWN_TEXT("Shown", "alarm");
  }
  // Reached only by a value outside the enumeration. The switch has no default, so that a compiler
  // can warn when a new mark is given no name.
  return "";
}

// Records are referred to by their index in the type's own copy of the description, so the
// caller's description need not outlive the call. Without a description there are no records, and
// both index lists stay empty.
TFleetType FleetType(const std::string& type, const DeviceDescription* description, const std::string& shownCaptions) {
  TFleetType fleetType{type, description != nullptr, description ? *description : DeviceDescription{}, {}, {}};
  const auto& records = fleetType.Description.Records;
  std::vector<size_t> values;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].Kind == RecordKind::StatusLed || records[i].Kind == RecordKind::MeasuredValue)
      fleetType.Asked.push_back(i);
    if (records[i].Kind == RecordKind::MeasuredValue) values.push_back(i);
  }
  const std::vector<std::string> wanted = ListItems(shownCaptions, ';');
  if (wanted.empty()) {
    // The end is capped at the number of values there are, as a type may have only one or none.
    fleetType.ShownValues.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(2, values.size())));
  } else {
    // The captions lead the outer loop, so the table follows the operator's order and not the
    // file's. A caption the type does not have is passed over; if none matches, no value is shown.
    for (const std::string& caption : wanted)
      for (const size_t record : values)
        if (records[record].Name == caption) fleetType.ShownValues.push_back(record);
  }
  return fleetType;
}

// The order is a contract: the answer at place i belongs to record Asked[i], and PollDevices puts
// it back by that place. A described type with neither LEDs nor values is asked sysUpTime too.
std::vector<std::string> FleetOids(const TFleetType& type) {
  if (type.Asked.empty()) return {kSysUpTimeOid};
  std::vector<std::string> oids;
  for (const size_t record : type.Asked) oids.push_back(type.Description.Records[record].OID);
  return oids;
}

// The first test that holds decides, so the order is the rule: a device with one LED on and
// another unknown is an alarm, and a missing description file shows only for a device that
// answered with nothing else wrong.
TFleetMark TFleetObservation::Mark() const {
  if (NotAsked) return TFleetMark::NotAsked;
  if (!Refused.empty()) return TFleetMark::CannotAsk;
  if (!Answered) return TFleetMark::NoAnswer;
  if (!LitLeds.empty() || !OutOfLimits.empty()) return TFleetMark::Alarm;
  if (ObjectsUnanswered) return TFleetMark::ObjectsUnanswered;
  if (!UnknownLeds.empty()) return TFleetMark::LedUnknown;
  return Described ? TFleetMark::Normal : TFleetMark::NoDescription;
}

std::string MarkWords(TFleetMark mark, const std::string& refused, const TSayText& say) {
  // These two marks take the longer wording of the change parts, so a state and the change that
  // led to it read alike.
  if (mark == TFleetMark::ObjectsUnanswered) return ChangePartWords({TChangePart::TKind::ObjectsUnanswered, {}, {}, {}}, say);
  if (mark != TFleetMark::CannotAsk) return say(FleetMarkName(mark));
  return ChangePartWords({TChangePart::TKind::CannotAsk, refused, {}, {}}, say);
}

bool TFleetObservation::SameState(const TFleetObservation& other) const {
  if (Answered != other.Answered || Described != other.Described || NotAsked != other.NotAsked ||
      Refused != other.Refused)
    return false;
  // For an unanswered device the flags and the refusal settle it, and the lists are not looked at.
  // The lists compare in order, which holds from poll to poll because Observe fills them in record
  // order. Breaches are equal by caption, so a value moving further outside its limits is still
  // the same state.
  return !Answered || (LitLeds == other.LitLeds && UnknownLeds == other.UnknownLeds && OutOfLimits == other.OutOfLimits &&
                       ObjectsUnanswered == other.ObjectsUnanswered);
}

TFleetObservation Observe(const TFleetType& type, const std::vector<TObjectReading>& readings, bool answered,
                          const TValueLimits& limits, char decimalSeparator) {
  TFleetObservation seen;
  seen.Described = type.Described;
  seen.Answered = answered;
  if (!answered) return seen;
  const auto& records = type.Description.Records;
  // The raw number is scaled by the record's own offset, factor and decimals. The index is checked
  // by at(), which throws when it is past the readings; both callers below test it beforehand.
  const auto shownText = [&](size_t record) {
    const TObjectReading& reading = readings.at(record);
    return reading.Raw ? FormatMeasuredValue(*reading.Raw, records[record].Offset, records[record].Factor,
                                             records[record].Decimals, decimalSeparator)
                       : std::string();
  };
  for (size_t record = 0; record < records.size() && record < readings.size(); ++record) {
    const DescriptionRecord& described = records[record];
    const TObjectReading& reading = readings[record];
    // An alarm LED reads 1 for on and 2 for unknown; a LED with no reading at all goes into
    // neither list.
    if (described.Kind == RecordKind::StatusLed && reading.Raw == 1) seen.LitLeds.push_back(described.Name);
    if (described.Kind == RecordKind::StatusLed && reading.Raw == 2) seen.UnknownLeds.push_back(described.Name);
    if (described.Kind != RecordKind::MeasuredValue || !reading.Number) continue;
    // Find gives null for a value without limits, and such a value is never a breach. Limits are
    // looked up by type and caption, so a renamed caption in the description file loses them.
    if (const TValueLimit* limit = limits.Find(type.Type, described.Name); limit && limit->Outside(*reading.Number))
      seen.OutOfLimits.push_back({described.Name, shownText(record), ValueLimitText(*limit)});
  }
  // A device that answers, but not one of the objects its type has (each an
  // exception, another object, or text where a number belongs), is not normal.
  seen.ObjectsUnanswered = type.Described && !type.Asked.empty() &&
                           std::none_of(type.Asked.begin(), type.Asked.end(), [&](size_t record) {
                             if (record >= readings.size()) return false;
                             const TObjectReading& reading = readings[record];
                             return records[record].Kind == RecordKind::StatusLed ? reading.Raw.value_or(2) != 2
                                                                                    : reading.Raw.has_value();
                           });
  // Its LEDs then said nothing either: the state says it, not a list of them.
  if (seen.ObjectsUnanswered) seen.UnknownLeds.clear();
  for (const size_t record : type.ShownValues) {
    if (record >= readings.size()) continue;
    const auto& breaches = seen.OutOfLimits;
    const bool outside = std::any_of(breaches.begin(), breaches.end(),
                                     [&](const TLimitBreach& breach) { return breach.Caption == records[record].Name; });
    seen.Values.push_back({records[record].Name, shownText(record), readings[record].Number, outside});
  }
  return seen;
}

// With a confirm count of 2 and a normal device, one poll showing an alarm makes a candidate with
// Agreeing 1 and returns nothing; a second one makes it 2 and returns the change. A normal poll in
// between drops the candidate, so the count starts over. A poll that differs from the candidate
// replaces it and counts as the first of its own.
std::optional<TFleetChange> TFleetStates::Take(const std::string& address, const TFleetObservation& seen, bool atOnce) {
  Device& device = devices_[address];
  if (device.Confirmed && device.Confirmed->SameState(seen)) {
    device.Candidate.reset();
    device.Agreeing = 0;
    device.Confirmed = seen;  // the latest values of the same state
    return std::nullopt;
  }
  if (device.Candidate && device.Candidate->SameState(seen))
    ++device.Agreeing;
  else
    device.Agreeing = 1;
  // The newest poll is kept even when it agrees, so the state confirmed later carries fresh
  // values.
  device.Candidate = seen;
  if (device.Agreeing < confirm_ && !atOnce) return std::nullopt;
  // The old state has to be taken out before it is overwritten, as both the marks and the parts of
  // the change are made from the pair.
  std::optional<TFleetObservation> was = std::move(device.Confirmed);
  device.Confirmed = seen;
  device.Candidate.reset();
  device.Agreeing = 0;
  // The state a device is first seen in is where it stands, not a change.
  if (!was) return std::nullopt;
  TFleetChange change{address, was->Mark(), seen.Mark(), ChangeParts(*was, seen), true};
  // A change within the acknowledged mark, such as a second LED coming on during an alarm, is
  // still returned but without a notification. Leaving the mark drops the acknowledgement, so a
  // later return to it notifies again.
  if (device.AcknowledgedMark == change.Now)
    change.Notify = false;
  else
    device.AcknowledgedMark.reset();
  return change;
}

// The pointer leads into devices_: a later Take for the same address changes what it shows, and it
// dangles once KeepOnly drops the device.
const TFleetObservation* TFleetStates::Confirmed(const std::string& address) const {
  const auto found = devices_.find(address);
  return found == devices_.end() || !found->second.Confirmed ? nullptr : &*found->second.Confirmed;
}

// The acknowledgement goes to the confirmed mark, not to a candidate still waiting for agreement.
// Marks that ask nothing of the operator are turned down.
bool TFleetStates::Acknowledge(const std::string& address) {
  const auto found = devices_.find(address);
  if (found == devices_.end() || !found->second.Confirmed) return false;
  const TFleetMark mark = found->second.Confirmed->Mark();
  if (!NeedsAttention(mark, false)) return false;
  found->second.AcknowledgedMark = mark;
  return true;
}

bool TFleetStates::Acknowledged(const std::string& address) const {
  const auto found = devices_.find(address);
  return found != devices_.end() && found->second.AcknowledgedMark && found->second.Confirmed &&
         *found->second.AcknowledgedMark == found->second.Confirmed->Mark();
}

// A dropped device loses its confirmed state and its acknowledgement, so if it is listed again its
// first state raises nothing, as for a new device.
void TFleetStates::KeepOnly(const std::vector<std::string>& addresses) {
  const std::unordered_set<std::string> kept(addresses.begin(), addresses.end());
  for (auto it = devices_.begin(); it != devices_.end();) it = kept.count(it->first) ? std::next(it) : devices_.erase(it);
}

bool NeedsAttention(TFleetMark mark, bool acknowledged) {
  return !acknowledged && mark != TFleetMark::Normal && mark != TFleetMark::NotAsked &&
         mark != TFleetMark::NoDescription;
}

std::string ChangePartWords(const TChangePart& part, const TSayText& say) {
  // %1 the caption, %2 the value, %3 its limits.
  static const char* const kPatterns[] = {QZ_SHOWN_TEXT("Shown", "no answer"),
                                          QZ_SHOWN_TEXT("Shown", "cannot be asked: %1"),
                                          QZ_SHOWN_TEXT("Shown", "not asked"),
                                          QZ_SHOWN_TEXT("Shown", "answers again"),
                                          QZ_SHOWN_TEXT("Shown", "%1 on"),
                                          QZ_SHOWN_TEXT("Shown", "%1 off"),
                                          QZ_SHOWN_TEXT("Shown", "%1 state unknown"),
                                          QZ_SHOWN_TEXT("Shown", "needs attention: the device did not answer its objects"),
                                          QZ_SHOWN_TEXT("Shown", "%1 %2 outside %3"),
                                          QZ_SHOWN_TEXT("Shown", "%1 within its limits"),
                                          QZ_SHOWN_TEXT("Shown", "described"),
                                          QZ_SHOWN_TEXT("Shown", "no description file")};
  // The patterns are picked by the number of the kind, so they must stand in the order of TKind.
  // This check catches a missing or extra pattern, but not two that are swapped.
  static_assert(std::size(kPatterns) == static_cast<size_t>(TChangePart::TKind::NoDescription) + 1);
  // Why a device cannot be asked is the program's own words, said as the rest.
  const std::string caption = part.Kind == TChangePart::TKind::CannotAsk ? say(part.Caption.c_str()) : part.Caption;
  return Formatted(say(kPatterns[static_cast<int>(part.Kind)]), {caption, part.Shown, part.Limit});
}

std::string ChangeWords(const TFleetChange& change, const TSayText& say) {
  std::string words;
  for (size_t i = 0; i < change.Parts.size(); ++i) words += (i ? ", " : "") + ChangePartWords(change.Parts[i], say);
  return words;
}

TNotificationText NotificationText(const std::vector<std::string>& changeLines, const std::string& more) {
  TNotificationText text;
  text.Summary = DeviceCount(changeLines.size()) + " changed";
  // With 13 lines the body holds the first 10 and ends with the remainder, "... and 3 more", while
  // the summary counts the full 13.
  for (size_t i = 0; i < changeLines.size() && i < kMostNotificationLines; ++i)
    text.Body += (i ? "; " : "") + changeLines[i];
  if (changeLines.size() > kMostNotificationLines)
    text.Body += "; " + Formatted(more, {std::to_string(changeLines.size() - kMostNotificationLines)});
  return text;
}

}  // namespace qz::app
