#pragma once
// What a test of responsiveness may assert whatever the machine's load.
#include <chrono>

namespace qz::test {

// A wait this long means a blocking call: a busy or slow machine delays a
// thread by tens of milliseconds, not by a second. The tight figures of
// responsiveness are the benchmarks', printed beside a bare window's.
inline constexpr std::chrono::milliseconds kBlockingWait{1000};

}  // namespace qz::test
