#pragma once
// Receives traps and informs on a UDP port, on a thread of its own: each
// datagram decoded (trap.h), its community checked, an inform acknowledged,
// and what is accepted queued for the caller to take. A source that sends
// faster than kTrapsPerSecond is cut to that rate, and the queue holds at most
// kMostWaiting traps: a flood costs neither memory nor the caller's time.
// What is dropped is counted.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "socket_platform.h"
#include "trap.h"

namespace qz::snmp {

struct TReceivedTrap {
  std::string Source;  // the sender's address, dotted
  int64_t AtMs = 0;    // milliseconds since the epoch
  TTrap Trap;
};

// A datagram socket bound to address:port, with the privilege to bind a
// low port where the process has it; kNoSocket and the socket error in
// error when it cannot be had.
qz::TSocketHandle BindTrapSocket(const std::string& address, uint16_t port, int& error);

struct TTrapCounts {
  uint64_t Accepted = 0;
  uint64_t Malformed = 0;
  uint64_t WrongCommunity = 0;
  uint64_t OverRate = 0;    // a source above its rate
  uint64_t QueueFull = 0;   // the caller did not take them in time
};

class TTrapReceiver {
 public:
  static constexpr int kTrapsPerSecond = 50;  // a source's rate, bursts of as many allowed
  static constexpr size_t kMostWaiting = 1000;
  static constexpr int kUnknownTrapsPerSecond = 4 * kTrapsPerSecond;  // every source not listed together
  static constexpr size_t kMostSources = 4096;  // unknown sources whose rate is kept one by one

  // Listens on address:port ("0.0.0.0" for every address). wake runs on the
  // receiver's thread when something is waiting to be taken (traps, or
  // sources refused) where nothing was.
  TTrapReceiver(const std::string& address, uint16_t port, std::vector<std::string> communities,
                std::function<void()> wake);
  // Listens on a socket bound already (BindTrapSocket), which it then owns.
  TTrapReceiver(qz::TSocketHandle bound, std::vector<std::string> communities, std::function<void()> wake);
  ~TTrapReceiver();
  TTrapReceiver(const TTrapReceiver&) = delete;
  TTrapReceiver& operator=(const TTrapReceiver&) = delete;

  // The socket error number when the port could not be had; 0 when listening.
  int Error() const { return error_; }
  // The traps waiting, oldest first; the queue is emptied.
  std::vector<TReceivedTrap> Take();
  // The sources whose first trap with a community not accepted came since
  // the last call (each source once, kMostSources of them at most); the
  // traps themselves are only counted.
  std::vector<std::string> TakeRefusedSources();
  TTrapCounts Counts() const;
  // The addresses of the listed devices (dotted), each kept to its own rate
  // whatever other sources send.
  void SetListedSources(std::vector<std::string> sources);

 private:
  struct TBucket {
    double Tokens = kTrapsPerSecond;
    int64_t AtMs = 0;
    // Takes one token for a trap where the bucket, refilled at perSecond, has one.
    bool Take(int64_t nowMs, int perSecond);
  };
  void Listen();
  void Run();
  bool WithinRate(const std::string& source, int64_t nowMs);

  std::vector<std::string> communities_;
  std::function<void()> wake_;
  qz::TSocketHandle handle_ = qz::kNoSocket;
  int error_ = 0;
  // The receiver's thread only: the listed sources' buckets, the unknown
  // ones', and the bucket of every unknown source together.
  std::unordered_map<std::string, TBucket> listedBuckets_;
  std::unordered_map<std::string, TBucket> unknownBuckets_;
  TBucket unknownCrowd_{kUnknownTrapsPerSecond, 0};
  uint64_t listedSeen_ = 0;  // the generation of listed_ the buckets were sorted by
  mutable std::mutex mutex_;
  std::unordered_set<std::string> listed_;
  uint64_t listedGeneration_ = 0;
  std::deque<TReceivedTrap> waiting_;
  std::unordered_set<std::string> refusedSources_;
  std::vector<std::string> newlyRefused_;
  TTrapCounts counts_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace qz::snmp
