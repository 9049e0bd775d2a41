#pragma once
// The history database as its users see it: one connection (its damage
// policy and migrations, store_connection.h), the writer of batches and
// their rollups (history_writer.h), retention and the size bound
// (history_retention.h), and the queries of the history window, the export
// and the events list (history_queries.h). One store is used by one thread
// only.
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "history_queries.h"
#include "history_retention.h"
#include "history_types.h"
#include "history_writer.h"
#include "store_connection.h"

namespace qz::history {

class THistoryStore {
 public:
  explicit THistoryStore(TStoreSettings settings) : db_(std::move(settings)) {
    db_.OnClose = [this] { writer_.ForgetWhatWasWritten(); };
  }
  ~THistoryStore() { db_.Close(); }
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

  // The queries (see THistoryQueries).
  std::vector<TDeviceKey> Devices() { return queries_.Devices(); }
  std::pair<int64_t, int64_t> Extent(const TDeviceKey& device) { return queries_.Extent(device); }
  std::vector<TSeriesName> Objects(const TDeviceKey& device, TSampleKind kind) {
    return queries_.Objects(device, kind);
  }
  std::vector<TPoint> Series(const TDeviceKey& device, TSampleKind kind, const std::string& object, int64_t from,
                             int64_t to) {
    return queries_.Series(device, kind, object, from, to);
  }
  std::vector<TBucket> Buckets(const TDeviceKey& device, TSampleKind kind, const std::string& object, int64_t from,
                               int64_t to, int columns) {
    return queries_.Buckets(device, kind, object, from, to, columns);
  }
  std::vector<TBucket> PingBuckets(const TDeviceKey& device, int64_t from, int64_t to, int columns) {
    return queries_.PingBuckets(device, from, to, columns);
  }
  std::vector<TPoint> Pings(const TDeviceKey& device, int64_t from, int64_t to) {
    return queries_.Pings(device, from, to);
  }
  std::vector<TWrite> Writes(const TDeviceKey& device, int64_t from, int64_t to) {
    return queries_.Writes(device, from, to);
  }
  std::vector<TEventLine> EventLines(int64_t since, int64_t before, size_t most) {
    return queries_.EventLines(since, before, most);
  }
  using TExportProgress = THistoryQueries::TExportProgress;
  std::vector<TRow> Rows(const TDeviceKey& device, int64_t from, int64_t to, const TExportProgress& progress = {}) {
    return queries_.Rows(device, from, to, progress);
  }

  const TStoreSettings& Settings() const { return db_.Settings(); }
  QString LastError() const { return db_.LastError(); }

 private:
  TStoreConnection db_;
  THistoryWriter writer_{db_};
  THistoryRetention retention_{db_};
  THistoryQueries queries_{db_};
};

}  // namespace qz::history
