#pragma once
// What the history lets go: rows past the retention, and past the size
// bound the oldest readings and pings first, in short steps between the
// recorder's writes.
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <vector>

#include "store_connection.h"

namespace qz::history {

class THistoryRetention {
 public:
  explicit THistoryRetention(TStoreConnection& db) : db_(db) {}

  // Deletes at most mostRows of the readings, pings, writes and event lines
  // older than the retention, a series or a device at a time through the
  // indexes that serve it over time (never a scan of a whole table), and
  // their hourly rollups; once they are gone, an SQLite file gives the pages they took
  // back to the system, kPagesGivenBackAtOnce a step. A round goes on where
  // the last step stopped; More says whether some is left. A step is one
  // short transaction of its own, so that the recorder writes between steps.
  //
  // Past MaxBytes, the round that starts deletes the readings and pings
  // older than the time that brings the history back to nine tenths of its
  // bound (their rollups stay, for the overview); when a round for size
  // did not bring it under, the next deletes writes and event lines too.
  struct TPruned {
    long Rows = 0;
    bool More = false;
    int64_t CutForSizeBefore = 0;  // the round started here cuts for size, up to this time
    bool CutWritesForSize = false;
  };
  TPruned PruneSome(int64_t now, long mostRows);
  // Rows a step deletes at most: a few tens of milliseconds of work.
  static constexpr long kPruneRowsAtOnce = 5000;
  static constexpr int kPagesGivenBackAtOnce = 500;
  // A whole round at once; the rows deleted.
  long Prune(int64_t now);
  // The octets an SQLite file's pages in use take; 0 when unknown, and on a
  // server (whose tables keep their size after a delete).
  int64_t UsedBytes();
  bool OverSize() { return db_.Settings().MaxBytes > 0 && UsedBytes() > db_.Settings().MaxBytes; }

 private:
  // The free pages an SQLite file made for incremental vacuum holds.
  long long FreePagesToGiveBack();
  void GiveBackSomePages();

  TStoreConnection& db_;
  // The round of pruning under way: what is older than Before goes, target
  // by target (a series' readings and rollups, a device's pings and writes,
  // the events list).
  struct TPruneTarget {
    enum { Series, Device, EventLines } Of;
    long long Id;
  };
  struct TPruneRound {
    qlonglong Before = 0;        // of the retention
    qlonglong ValuesBefore = 0;  // readings and pings; later than Before when cutting for size
    qlonglong WritesBefore = 0;  // writes and event lines
    std::vector<TPruneTarget> Targets;
    size_t Next = 0;
  };
  std::optional<TPruneRound> pruning_;
  bool lastRoundCutForSize_ = false;
  struct TSizeRound {
    int64_t UsedBefore = 0;
    int64_t ToFree = 0;  // down to nine tenths of the bound
  } sizeRound_;
  // The time before which the oldest of the tables' rows go so that a
  // history of used octets comes back to nine tenths of its bound; 0 when it
  // is within it.
  int64_t SizeCut(int64_t now, int64_t used, bool writesToo, const std::vector<TPruneTarget>& targets);
};

}  // namespace qz::history
