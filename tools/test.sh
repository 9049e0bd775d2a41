#!/usr/bin/env bash
# Builds QZ Explorer and runs every test (as root, so the tests can run their
# emulated devices on port 161, send ICMP echoes and make network
# namespaces): the fuzz targets for a bounded time, the Qt-free modules under
# AddressSanitizer and UndefinedBehaviorSanitizer, the window's history and
# console tests under UndefinedBehaviorSanitizer, the Telnet hand-over under
# ThreadSanitizer, the Qt-free core cross-built for Windows under wine, then
# every CTest test of the build with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step says how long it took, so that a slow one shows in the log.
step() {
  local started=$SECONDS
  "$@"
  echo "== $* took $((SECONDS - started)) s"
}
step bash tools/install-deps.sh
step bash tools/fuzz.sh
step bash tools/asan.sh
step bash tools/ubsan.sh
step bash tools/tsan.sh
step bash tools/wine-tests.sh
# Line tables are what a failing test's backtrace needs; full debugging
# information would be a fifth more of the build's time, and -O2 a sixth
# (the benchmarks, built apart, keep it).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DQZ_WERROR=ON >/dev/null
step cmake --build build -j"$(nproc)"
cd build
step ctest -j2 --output-on-failure --timeout 600
