#pragma once
// How the program asks a device, one rule for every asker (the panel, the
// fleet poll, the inventory, the command line): how many objects go in one
// request, and what a device was found to refuse. What one asker learns of
// a device, the others ask it by, for as long as the settings it was learnt
// under hold. A reading pass of the panel reads ahead by the same rule.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "conf_file.h"
#include "credential_profiles.h"
#include "net.h"
#include "shown_text.h"

namespace qz::app {

// Why a device is asked one object per request from now on.
inline constexpr char kAskedSinglyNotice[] =
    QZ_SHOWN_TEXT("Shown", "%1 is asked one object per request from now on (%2)");
inline constexpr char kListGotNoAnswer[] = QZ_SHOWN_TEXT("Shown", "a list got no answer, a single object did");
inline constexpr char kListAnsweredWith[] = QZ_SHOWN_TEXT("Shown", "it answered a list with %1");

class TDeviceAsking {
 public:
  // A fleet poll's lists: with their OIDs they stay well within one
  // Ethernet frame both ways.
  static constexpr size_t kFleetObjectsPerRequest = 24;
  // [Panel] ObjectsPerRequest at most.
  static constexpr size_t kMostPanelObjectsPerRequest = 64;
  // [Panel] ObjectsPerRequest within its bounds (1 unless set).
  static size_t PanelObjectsPerRequest(const TConfFile& conf);

  // What was learnt under other settings is forgotten.
  void SettingsAre(int32_t timeoutMs, int32_t tries);
  // How many of wanted objects go in one request to the device at address.
  size_t ObjectsPerRequest(uint32_t address, size_t wanted) const;
  bool AsksSingly(uint32_t address) const;
  // From now on the device is asked one object per request; true when
  // that is news.
  bool LearnAsksSingly(uint32_t address);

 private:
  mutable std::mutex mutex_;  // the fleet asks on a thread of its own
  std::unordered_set<uint32_t> singly_;
  std::pair<int32_t, int32_t> settings_{-1, -1};
};

// One reading pass of a device (a fill or refresh of the panel): once an
// object of the pass went unanswered the rest of the pass asks nothing, so
// that a silent device costs one round of tries a pass. Read ahead, the
// objects the pass is about to read are asked in lists and each read takes
// its answer in turn; a device that refuses a list, or answers single
// objects but not lists, is learnt as one to ask singly.
class TReadPass {
 public:
  // A GET of the objects in one request: answered, with their values and
  // the answer's error-status.
  using TListGet = std::function<bool(const std::vector<std::string>& oids, std::vector<std::string>& values,
                                      int32_t& errorStatus)>;

  explicit TReadPass(TDeviceAsking& asking) : asking_(asking) {}

  void Start();
  bool Unanswered() const { return unanswered_; }
  // Asks oids, objectsPerRequest of them in a request, unless the device
  // is asked singly or the pass went unanswered; get asks with the time-out
  // and tries given.
  void ReadAhead(uint32_t address, size_t objectsPerRequest, int32_t timeoutMs, int32_t tries,
                 const std::vector<std::string>& oids, const TListGet& get);
  // Before a read of oid: its answer read ahead, if the pass reads in the
  // order it read ahead (else what was read ahead goes).
  std::optional<std::string> AnsweredAhead(const std::string& oid);
  // Whether a read of the pass may ask the device.
  bool MayAsk() const { return !unanswered_; }
  // After a read that asked the device; a read the pass does not count
  // (a write's read-back) leaves the pass as it was.
  void Asked(bool answered, bool counts = true);
  // Why the device at the address read ahead is asked singly, when this
  // pass learnt it (once); else empty.
  std::string TakeLearnt();
  void EndPass() { ahead_.clear(); }

 private:
  void Learn(const std::string& why);

  TDeviceAsking& asking_;
  uint32_t address_ = 0;
  bool unanswered_ = false;
  // A list of this pass went unanswered: whether a single object answers tells.
  bool listUnanswered_ = false;
  std::deque<std::pair<std::string, std::string>> ahead_;
  std::string learnt_;
};

// Writes go to a device the same way for every writer: the request made
// from a base (its time-out and tries), sent with the write community unless
// the device's write access names its profile's credentials or community
// (or why it may not be asked), and what the write came to once the device
// was read back.

// Why a write went unanswered when reads of the same device are answered.
inline constexpr char kWriteUnansweredReadsWork[] =
    QZ_SHOWN_TEXT("Shown", "no answer to the write: is the write community right?");

// Makes the request go out as the device's access says: its profile's
// credentials, its profile's community (else the Community already in it),
// or why it may not be asked. Reads and writes alike.
void AskWith(snmp::TSNMPdata& request, const TDeviceAccess& access);

snmp::TSNMPdata WriteRequest(const snmp::TSNMPdata& base, const std::string& host, const std::string& oid,
                             std::string value, int32_t valueType, const std::string& writeCommunity,
                             const TDeviceAccess& access);

enum class TWriteOutcome {
  NotWritten,   // refused, or no answer
  NotReadBack,  // written, and no answer to the read-back
  HoldsOther,   // written, and the device holds another value
  Holds,        // the device holds the value written
};
TWriteOutcome WriteOutcome(bool written, bool readBack, bool holdsWritten);

// Why a write was not taken, as the operator is told: a write no one
// answered, to a device whose reads are answered, points at the write community.
std::string WriteFailure(const std::string& failure, bool answered, bool readsAnswered);

}  // namespace qz::app
