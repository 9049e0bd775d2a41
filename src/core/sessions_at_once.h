#pragma once
// The SNMPv2c and SNMPv3 devices of a scan or a poll are each asked by a
// session of their own, which waits for its own answers: a few dozen
// threads stand for the requests in flight of SNMPv1's one socket.
#include <atomic>
#include <cstddef>
#include <functional>

namespace qz::app {

inline constexpr size_t kSessionsAtOnce = 32;

// Runs each(i) for every i below count on up to kSessionsAtOnce threads,
// taking no further i once stop is set; returns when every thread has ended.
void ForEachAtOnce(size_t count, const std::atomic<bool>& stop, const std::function<void(size_t)>& each);

}  // namespace qz::app
