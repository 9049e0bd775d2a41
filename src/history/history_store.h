#pragma once
// The history database as its users see it: one connection (its damage
// policy and migrations, store_connection.h), the writer of batches and
// their rollups (history_writer.h), retention and the size bound
// (history_retention.h), and here the queries of the history window, the
// export and the events list. One store is used by one thread only.
#include <QSqlError>
#include <QString>
#include <QVariantList>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "history_schema.h"
#include "history_types.h"
#include "history_retention.h"
#include "history_writer.h"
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

class THistoryStore {
 public:
  explicit THistoryStore(TStoreSettings settings);
  ~THistoryStore();
  THistoryStore(const THistoryStore&) = delete;
  THistoryStore& operator=(const THistoryStore&) = delete;

  // Opens the database and brings its schema up to date, for reading (and
  // writing where a file is sound); empty, or why it cannot be used.
  std::string Open() { return db_.Open(false); }
  // Opens for recording, having checked the whole file and that it can be
  // written. Only an SQLite file that is damaged (LastFailureIsDamage) is
  // kept beside as <file>.damaged-<time> for inspection and a new one
  // started; one that is merely busy, locked, read-only or on a full disk is
  // left as it is and the store stays closed. Empty, or the notice for the
  // operator.
  std::string OpenOrStartAgain(int64_t now) { return db_.OpenOrStartAgain(now); }
  // Sets a damaged file aside and starts a new one: the notice.
  std::string SetAsideAndStartAgain(int64_t now, const std::string& why) { return db_.SetAsideAndStartAgain(now, why); }
  bool IsOpen() const { return db_.IsOpen(); }
  void Close() { db_.Close(); }
  int SchemaVersion() { return db_.SchemaVersion(); }

  // Whether the last failure says the file itself is damaged: SQLite says it
  // is not a database or a damaged one, its check fails, or it holds no
  // history of this program.
  // One transaction; empty, or why it failed (nothing of it is kept then).
  std::string Write(const TBatch& batch) { return writer_.Write(batch); }
  bool LastFailureIsDamage() const { return db_.LastFailureIsDamage(); }

  // Retention and the size bound (see THistoryRetention).
  using TPruned = THistoryRetention::TPruned;
  static constexpr long kPruneRowsAtOnce = THistoryRetention::kPruneRowsAtOnce;
  TPruned PruneSome(int64_t now, long mostRows) { return retention_.PruneSome(now, mostRows); }
  long Prune(int64_t now) { return retention_.Prune(now); }
  int64_t UsedBytes() { return retention_.UsedBytes(); }
  bool OverSize() { return retention_.OverSize(); }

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

  const TStoreSettings& Settings() const { return db_.Settings(); }
  QString LastError() const { return db_.LastError(); }

 private:
  std::vector<TBucket> QueryBuckets(const QString& statement, const QVariantList& values);
  const TRollupTables* RollupFor(int64_t from, int64_t to, int columns) const;

  TStoreConnection db_;
  THistoryWriter writer_{db_};
  THistoryRetention retention_{db_};
};

}  // namespace qz::history
