#pragma once
// The history database: what is written (batches, with their rollups), what
// retention and the size bound delete, and the queries of the history
// window, the export and the events list, over one connection
// (store_connection.h). One store is used by one thread only.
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

  // One transaction; empty, or why it failed (nothing of it is kept then).
  std::string Write(const TBatch& batch);
  // Whether the last failure says the file itself is damaged: SQLite says it
  // is not a database or a damaged one, its check fails, or it holds no
  // history of this program.
  bool LastFailureIsDamage() const { return db_.LastFailureIsDamage(); }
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
  long long DeviceId(const TDeviceKey& device, bool create);
  // The key of a sample's series, which keeps the caption it is named by;
  // the first time a series is recorded under its key, the readings
  // recorded before under its caption become its own. -1 when the database
  // failed.
  long long SeriesId(long long deviceId, const TSample& sample);
  // A series holds one reading a millisecond and a device one ping: the
  // ones of a key given the same time one after another (a burst) are
  // written a millisecond apart, so that none is lost.
  struct TLastTime {
    int64_t Given;
    int64_t Written;
  };
  static int64_t DistinctTime(std::map<long long, TLastTime>& last, long long key, int64_t at);
  // After a batch that was not written, or the database closed.
  void ForgetWhatWasWritten();
  // A table pair of rollups: per series (and per device for the pings) and
  // slot of Ms, what a plot's columns need.
  struct TRollup {
    const char* Readings;
    const char* Pings;
    const char* Slot;
    int64_t Ms;
  };
  static constexpr TRollup kRollups[] = {{"reading_hour", "ping_hour", "hour", kRollupMs},
                                         {"reading_fine", "ping_fine", "slot", kFineRollupMs}};
  const TRollup* RollupFor(int64_t from, int64_t to, int columns) const;
  // The free pages an SQLite file made for incremental vacuum holds.
  long long FreePagesToGiveBack();
  void GiveBackSomePages();

  TStoreConnection db_;
  // The series this store has recorded (device, kind, object): its key is
  // looked up and its caption written when the caption changes, not with
  // every reading.
  struct TKnownSeries {
    std::string Caption;
    long long Id = -1;
  };
  std::map<std::tuple<long long, int, std::string>, TKnownSeries> seriesIds_;
  // The time of the last reading of each series and ping of each device
  // this store wrote.
  std::map<long long, TLastTime> lastReadingAt_;
  std::map<long long, TLastTime> lastPingAt_;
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
