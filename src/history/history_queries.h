#pragma once
// The history's queries: what the history window plots (devices, extents,
// series, buckets made by the database from the rollup that fits), the
// writes and pings, the events list's earlier lines and the export's rows.
#include <QString>
#include <QVariantList>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "history_schema.h"
#include "history_types.h"
#include "store_connection.h"

namespace qz::history {

// What a row of the history is, as the export writes it.
struct TRow {
  int64_t At = 0;
  std::string Kind;  // led, value, uptime, ping, set, rename
  std::string Object;
  std::string Raw;
  std::string Value;  // a number with "." as decimal point, or a text
};

class THistoryQueries {
 public:
  explicit THistoryQueries(TStoreConnection& db) : db_(db) {}

  std::vector<TDeviceKey> Devices();
  // The first and last time the history has of a device; {0, 0} without any.
  std::pair<int64_t, int64_t> Extent(const TDeviceKey& device);
  // The measured values and LEDs a device has readings of, by caption.
  std::vector<TSeriesName> Objects(const TDeviceKey& device, TSampleKind kind);
  // A measured value's readings (the value shown, as a number) or an LED's
  // states, in time order; readings without a number are left out.
  std::vector<TPoint> Series(const TDeviceKey& device, TSampleKind kind, const std::string& object, int64_t from,
                             int64_t to);
  // The readings of a measured value (by value), an LED (by its worst
  // state: 2 alarm, 1 unknown, 0 normal) or the pings (by round trip; object
  // empty) in `columns` equal slices of the range, made by the database, so
  // that a plot of a million readings gets a few thousand numbers.
  std::vector<TBucket> Buckets(const TDeviceKey& device, TSampleKind kind, const std::string& object, int64_t from,
                               int64_t to, int columns);
  std::vector<TBucket> PingBuckets(const TDeviceKey& device, int64_t from, int64_t to, int columns);
  // Round trips; a time-out is a point with a NaN value.
  std::vector<TPoint> Pings(const TDeviceKey& device, int64_t from, int64_t to);
  std::vector<TWrite> Writes(const TDeviceKey& device, int64_t from, int64_t to);
  // The newest `most` lines of the events list first said before `before`
  // and last since `since`, in time order.
  std::vector<TEventLine> EventLines(int64_t since, int64_t before, size_t most);
  // Told before each part of an export is read how many of its parts are
  // read; false stops the export there.
  using TExportProgress = std::function<bool(size_t done, size_t parts)>;
  // Everything of a device in the range, in time order, for the export: a
  // series at a time through its index over time, so that a day of a device
  // with a year of history reads that day. What progress stopped is left out.
  std::vector<TRow> Rows(const TDeviceKey& device, int64_t from, int64_t to, const TExportProgress& progress = {});

 private:
  std::vector<TBucket> QueryBuckets(const QString& statement, const QVariantList& values);
  const TRollupTables* RollupFor(int64_t from, int64_t to, int columns) const;

  TStoreConnection& db_;
};

}  // namespace qz::history
