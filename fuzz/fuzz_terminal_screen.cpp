// Any bytes from a device, split at any points and with the console resized
// between them: the terminal keeps its size and its bounds, and the same
// bytes unsplit draw the same rows and scroll the same lines off (whole, a
// flood of plain lines may pass the emulation's screen).
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal_screen.h"

namespace {
constexpr size_t kScrollback = 50;

std::vector<std::string> RowsOf(const qz::terminal::TTerminalScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 0; row < screen.Rows(); ++row) {
    size_t cells = 0;
    for (const qz::terminal::TRun& run : screen.Row(row)) cells += run.Text.size();
    if (cells > static_cast<size_t>(screen.Columns()) * 6) __builtin_trap();
    rows.push_back(screen.RowText(row));
  }
  return rows;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first octet seeds the split points and the sizes of the rest.
  const uint8_t seed = data[0];
  const std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  qz::terminal::TTerminalScreen whole(24, 80, kScrollback);
  whole.Write(stream);
  qz::terminal::TTerminalScreen split(24, 80, kScrollback);
  std::vector<qz::terminal::TRow> splitScrolledOff;
  qz::terminal::TTerminalScreen resized(24, 80, kScrollback);
  size_t at = 0;
  uint32_t state = seed * 2654435761u + 1;
  while (at < stream.size()) {
    state = state * 1103515245u + 12345u;
    const size_t length = 1 + (state >> 16) % 13;
    split.Write(stream.substr(at, length));
    resized.Write(stream.substr(at, length));
    if ((state >> 8) % 5 == 0) resized.Resize(1 + static_cast<int>((state >> 4) % 40), 1 + static_cast<int>(state % 120));
    std::vector<qz::terminal::TRow> scrolledOff = split.TakeScrolledOff();
    if (scrolledOff.size() > kScrollback || resized.TakeScrolledOff().size() > kScrollback) __builtin_trap();
    splitScrolledOff.insert(splitScrolledOff.end(), scrolledOff.begin(), scrolledOff.end());
    at += length;
  }
  const qz::terminal::TPosition cursor = resized.Cursor();
  if (cursor.Row < 0 || cursor.Row >= resized.Rows() || cursor.Column < 0 || cursor.Column > resized.Columns())
    __builtin_trap();
  RowsOf(resized);
  if (RowsOf(split) != RowsOf(whole)) __builtin_trap();
  const std::vector<qz::terminal::TRow> wholeScrolledOff = whole.TakeScrolledOff();
  if (splitScrolledOff.size() < wholeScrolledOff.size() ||
      !std::equal(wholeScrolledOff.begin(), wholeScrolledOff.end(), splitScrolledOff.end() - static_cast<std::ptrdiff_t>(wholeScrolledOff.size())))
    __builtin_trap();
  return 0;
}
