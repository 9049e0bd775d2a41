/*
 * Runs one thread that reads datagrams from a bound UDP socket, meters them by source, decodes
 * them and queues the accepted ones. Each datagram passes the rate check, the decoder, the
 * community check and the queue bound in that order, and an inform is answered only after all
 * four. The mutex guards what the caller's thread shares with the receiver: the queue, the refused
 * sources, the counts and the listed addresses. The rate buckets need no lock, being touched by
 * the receiver's thread alone.
 */
#include "trap_receiver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "process_capabilities.h"

namespace qz::snmp {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TSocketHandle BindTrapSocket(const std::string& address, uint16_t port, int& error) {
  error = 0;
  const TSocketHandle handle = OpenSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  // Run last in the condition below, once inet_pton has filled in the address. The privilege
  // object lives only for this one call.
  const auto bind = [&] {
    const TPortBindingPrivilege privilege;
    return ::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local);
  };
  if (handle == kNoSocket || inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 || bind() != 0) {
    error = LastSocketError();
    // inet_pton returns 0 for malformed text without setting an error number; a failure must not
    // be reported as 0, which means listening.
    if (error == 0) error = EINVAL;
    CloseSocketHandle(handle);
    return kNoSocket;
  }
  return handle;
}

TTrapReceiver::TTrapReceiver(const std::string& address, uint16_t port, std::vector<std::string> communities,
                             std::function<void()> wake)
    : communities_(std::move(communities)), wake_(std::move(wake)) {
  handle_ = BindTrapSocket(address, port, error_);
  Listen();
}

TTrapReceiver::TTrapReceiver(TSocketHandle bound, std::vector<std::string> communities, std::function<void()> wake)
    : communities_(std::move(communities)), wake_(std::move(wake)), handle_(bound) {
  Listen();
}

// Called from the constructors' bodies, when every member Run uses is initialised. Without a
// socket no thread starts, hence the destructor's joinable check.
void TTrapReceiver::Listen() {
  if (handle_ == kNoSocket) return;
  SetSocketOption(handle_, SOL_SOCKET, SO_RCVBUF, 1 << 20);
  thread_ = std::thread([this] { Run(); });
}

TTrapReceiver::~TTrapReceiver() {
  // Run sees the flag within one 100 ms wait; the socket is closed only after the join, so the
  // thread never uses a closed handle.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  CloseSocketHandle(handle_);
}

std::vector<TReceivedTrap> TTrapReceiver::Take() {
  std::lock_guard lock(mutex_);
  std::vector<TReceivedTrap> taken(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(waiting_.end()));
  waiting_.clear();
  return taken;
}

std::vector<std::string> TTrapReceiver::TakeRefusedSources() {
  std::lock_guard lock(mutex_);
  return std::exchange(newlyRefused_, {});
}

TTrapCounts TTrapReceiver::Counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

void TTrapReceiver::SetListedSources(std::vector<std::string> sources) {
  std::lock_guard lock(mutex_);
  listed_ = std::unordered_set<std::string>(std::make_move_iterator(sources.begin()), std::make_move_iterator(sources.end()));
  // Tells WithinRate, at its next datagram, to drop the buckets of sources no longer listed.
  ++listedGeneration_;
}

bool TTrapReceiver::TBucket::Take(int64_t nowMs, int perSecond) {
  // At 50 a second, 10 tokens and 300 ms give 10 + 15 = 25, and 24 after the take. A refused call
  // keeps its fraction, so slow refills still add up to a token.
  Tokens = std::min<double>(perSecond, Tokens + static_cast<double>(nowMs - AtMs) * perSecond / 1000.0);
  AtMs = nowMs;
  if (Tokens < 1) return false;
  Tokens -= 1;
  return true;
}

bool TTrapReceiver::WithinRate(const std::string& source, int64_t nowMs) {
  bool listed = false;
  {
    std::lock_guard lock(mutex_);
    listed = listed_.count(source) != 0;
    if (listedSeen_ != listedGeneration_) {
      listedSeen_ = listedGeneration_;
      std::erase_if(listedBuckets_, [&](const auto& bucket) { return !listed_.count(bucket.first); });
    }
  }
  // A listed source returns here and never draws on the crowd's tokens, so unknown senders cannot
  // use up its share.
  if (listed) return listedBuckets_.try_emplace(source, TBucket{kTrapsPerSecond, nowMs}).first->second.Take(nowMs, kTrapsPerSecond);
  auto bucket = unknownBuckets_.find(source);
  if (bucket == unknownBuckets_.end()) {
    // A bucket left full for a second is as good as none: those make room.
    if (unknownBuckets_.size() >= kMostSources)
      std::erase_if(unknownBuckets_, [&](const auto& kept) { return nowMs - kept.second.AtMs >= 1000; });
    // Past the bound, a newcomer is held by the crowd's bucket alone.
    if (unknownBuckets_.size() < kMostSources)
      bucket = unknownBuckets_.try_emplace(source, TBucket{kTrapsPerSecond, nowMs}).first;
  }
  // The source's own bucket is asked first: what it refuses costs the crowd nothing.
  if (bucket != unknownBuckets_.end() && !bucket->second.Take(nowMs, kTrapsPerSecond)) return false;
  return unknownCrowd_.Take(nowMs, kUnknownTrapsPerSecond);
}

void TTrapReceiver::Run() {
  std::string buffer(65536, '\0');
  while (!stop_) {
    if (WaitForSocket(handle_, TSocketWait::Readable, 100) <= 0) continue;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const long received =
        ReceiveDatagram(handle_, buffer.data(), buffer.size(), reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received < 0) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    const int64_t now = NowMs();
    // The rate is counted before anything is decoded: a flood of garbage
    // costs no more than one of traps.
    if (!WithinRate(text, now)) {
      std::lock_guard lock(mutex_);
      ++counts_.OverRate;
      continue;
    }
    std::optional<TTrap> trap = DecodeTrap(buffer.substr(0, static_cast<size_t>(received)));
    const bool inform = trap && trap->PDUType == pduInformRequest;
    const ByteString response = inform ? InformResponse(*trap) : ByteString();
    if (trap) BoundTrapSize(*trap);
    bool wake = false;
    bool accepted = false;
    {
      std::lock_guard lock(mutex_);
      if (!trap) {
        ++counts_.Malformed;
        continue;
      }
      if (std::find(communities_.begin(), communities_.end(), trap->Community) == communities_.end()) {
        ++counts_.WrongCommunity;
        // Said once per source: a sender set up with another community is
        // worth a word, its every trap is not.
        if (refusedSources_.size() < kMostSources && refusedSources_.insert(text).second) {
          // Worked out before the push, as it asks whether both lists were empty. The caller has
          // to take both when woken: anything left in either holds back the next wake.
          wake = waiting_.empty() && newlyRefused_.empty();
          newlyRefused_.push_back(text);
        }
      } else if (waiting_.size() >= kMostWaiting) {
        ++counts_.QueueFull;
      } else {
        ++counts_.Accepted;
        wake = waiting_.empty() && newlyRefused_.empty();
        waiting_.push_back({text, now, std::move(*trap)});
        accepted = true;
      }
    }
    // Called with the mutex released, so the callback may itself call Take.
    if (wake && wake_) wake_();
    if (!accepted) continue;
    // Acknowledged once accepted: a sender whose inform was dropped tries again.
    if (inform)
      SendDatagram(handle_, response.data(), response.size(), reinterpret_cast<const sockaddr*>(&from), fromLength);
  }
}

}  // namespace qz::snmp
