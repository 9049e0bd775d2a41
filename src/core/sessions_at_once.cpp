/*
 * Hands out the indexes through one shared atomic counter, so a slow index holds up its own thread
 * alone.
 */
#include "sessions_at_once.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace qz::app {

void ForEachAtOnce(size_t count, const std::atomic<bool>& stop, const std::function<void(size_t)>& each) {
  std::atomic<size_t> next{0};
  const auto work = [&] {
    // An exception leaving each would end the program, as it runs directly on a std::thread.
    for (size_t at = next++; at < count && !stop; at = next++) each(at);
  };
  std::vector<std::thread> workers;
  for (size_t i = 0; i < std::min(kSessionsAtOnce, count); ++i) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace qz::app
