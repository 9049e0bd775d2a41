/*
 * Settles how many objects go into one SNMP request and remembers which devices take no lists.
 * TDeviceAsking holds that knowledge by address behind a mutex, so askers on several threads can
 * share it; a TReadPass holds the state of one pass and adds to it. In a pass, Start comes first,
 * ReadAhead fills a queue, AnsweredAhead takes from it in order, and Asked reports a read that
 * went to the device. The free functions at the end build write requests and judge what came of
 * them.
 */
#include "device_asking.h"

#include <algorithm>

#include "snmp_exchange.h"
#include "text.h"

namespace qz::app {

size_t TDeviceAsking::PanelObjectsPerRequest(const TConfFile& conf) {
  const int32_t set = ParseInt32Or(conf.Value("Panel/ObjectsPerRequest"), 1);
  // Clamped while still signed: a setting of -5 gives 1 and 100 gives 64, where casting first
  // would turn -5 into a huge count.
  return static_cast<size_t>(std::clamp<int32_t>(set, 1, kMostPanelObjectsPerRequest));
}

// Runs at every ReadAhead, so repeating the same settings must change nothing: the exchange hands
// back the old pair, it is compared with the new one now in settings_, and only a difference
// clears singly_.
void TDeviceAsking::SettingsAre(int32_t timeoutMs, int32_t tries) {
  std::lock_guard lock(mutex_);
  // Whether a silent list is a refused one was judged with these patience.
  if (std::exchange(settings_, std::pair(timeoutMs, tries)) != settings_) singly_.clear();
}

// Takes no lock, as AsksSingly locks the same non-recursive mutex. A wanted of 0 still gives 1.
size_t TDeviceAsking::ObjectsPerRequest(uint32_t address, size_t wanted) const {
  return AsksSingly(address) ? 1 : std::max<size_t>(wanted, 1);
}

bool TDeviceAsking::AsksSingly(uint32_t address) const {
  std::lock_guard lock(mutex_);
  return singly_.count(address) > 0;
}

bool TDeviceAsking::LearnAsksSingly(uint32_t address) {
  std::lock_guard lock(mutex_);
  return singly_.insert(address).second;
}

void TReadPass::Start() {
  unanswered_ = false;
  listUnanswered_ = false;
  ahead_.clear();
}

void TReadPass::ReadAhead(uint32_t address, size_t objectsPerRequest, int32_t timeoutMs, int32_t tries,
                          const std::vector<std::string>& oids, const TListGet& get) {
  asking_.SettingsAre(timeoutMs, tries);
  address_ = address;
  ahead_.clear();
  listUnanswered_ = false;
  const size_t most = asking_.ObjectsPerRequest(address, objectsPerRequest);
  if (most < 2 || oids.size() < 2 || unanswered_) return;
  // Five oids with most at 2 go out as lists of 2, 2 and 1. Answers of earlier lists stay queued
  // when a later one gets no answer.
  for (size_t first = 0; first < oids.size(); first += most) {
    const std::vector<std::string> list(oids.begin() + static_cast<std::ptrdiff_t>(first),
                                        oids.begin() + static_cast<std::ptrdiff_t>(std::min(first + most, oids.size())));
    std::vector<std::string> values;
    int32_t errorStatus = 0;
    if (!get(list, values, errorStatus)) {
      // The pass asks its next object by itself: its answer tells whether
      // the device takes no lists or does not answer at all.
      listUnanswered_ = true;
      return;
    }
    // Learn also drops what earlier lists brought, so the pass then reads every object by itself.
    if (errorStatus != 0) {
      Learn(Formatted(kListAnsweredWith, {snmp::ErrorStatusName(errorStatus)}));
      return;
    }
    // Paired by position: get must have filled values with one entry per object, in the order of
    // list.
    for (size_t i = 0; i < list.size(); ++i) ahead_.emplace_back(list[i], std::move(values[i]));
  }
}

std::optional<std::string> TReadPass::AnsweredAhead(const std::string& oid) {
  if (ahead_.empty()) return std::nullopt;
  if (ahead_.front().first != oid) {
    ahead_.clear();  // the pass went another way: it asks for itself
    return std::nullopt;
  }
  std::string value = std::move(ahead_.front().second);
  ahead_.pop_front();
  return value;
}

void TReadPass::Asked(bool answered, bool counts) {
  if (counts) unanswered_ = !answered;
  // The first read after a silent list uses the flag up, counted or not; if that read is silent
  // too, nothing is learnt about lists.
  if (std::exchange(listUnanswered_, false) && answered) Learn(kListGotNoAnswer);
}

void TReadPass::Learn(const std::string& why) {
  ahead_.clear();
  // The insert tells news from a known address, so a reason is kept only for the pass that learnt
  // it first.
  if (asking_.LearnAsksSingly(address_)) learnt_ = why;
}

std::string TReadPass::TakeLearnt() { return std::exchange(learnt_, std::string()); }

void AskWith(snmp::TSNMPdata& request, const TDeviceAccess& access) {
  request.Credentials = access.Credentials;
  request.Refusal = access.Refusal;
  if (!access.Community.empty()) request.Community = access.Community;
}

snmp::TSNMPdata WriteRequest(const snmp::TSNMPdata& base, const std::string& host, const std::string& oid,
                             std::string value, int32_t valueType, const std::string& writeCommunity,
                             const TDeviceAccess& access) {
  snmp::TSNMPdata write = base;
  write.Host = host;
  write.OID = oid;
  write.Value = std::move(value);
  write.ValueType = valueType;
  write.Community = writeCommunity;
  // Has to follow the line setting Community: a community in access, when not empty, replaces
  // writeCommunity.
  AskWith(write, access);
  return write;
}

TWriteOutcome WriteOutcome(bool written, bool readBack, bool holdsWritten) {
  if (!written) return TWriteOutcome::NotWritten;
  if (!readBack) return TWriteOutcome::NotReadBack;
  return holdsWritten ? TWriteOutcome::Holds : TWriteOutcome::HoldsOther;
}

std::string WriteFailure(const std::string& failure, bool answered, bool readsAnswered) {
  return !answered && readsAnswered ? std::string(kWriteUnansweredReadsWork) : failure;
}

}  // namespace qz::app
