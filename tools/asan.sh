#!/usr/bin/env bash
# Builds the Qt-free modules and their tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder outside the source tree, and
# runs them (the window tests stay in the plain build: under ASan their
# offscreen Qt is slow and its leaks are not ours). Any report fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# One build folder per source tree, outside it, so that two clones never share one.
build="${QZ_ASAN_BUILD:-${TMPDIR:-/tmp}/qz-explorer-asan-$(printf '%s' "$root" | md5sum | cut -c1-12)}"
# -O1, as AddressSanitizer advises: the same reports, a fifth less compiling.
cmake -S "$root" -B "$build" -DQZ_ASAN=ON -DQZ_BUILD_APP=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
(cd "$build" && ctest --output-on-failure --timeout 600)
