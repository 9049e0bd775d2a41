/*
 * Writes batches of readings, pings, parameter writes and event lines in one transaction, and
 * reads them back for plots, lists and exports. Write resolves devices and series to integer keys,
 * moves the times of a burst apart, then inserts the rows and counts them in the hourly and
 * ten-minute rollups. The bucket readers choose a rollup or the rows themselves by the width of a
 * column. The maps of series ids and last times mirror the database, so they are emptied when a
 * batch is undone or the database closes. Readers give what they found, perhaps nothing, when a
 * query fails; Write returns the error's text.
 */
#include "history_store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace qz::history {
namespace {

// The rows of a series named by its device, kind and object (bound in that
// order), through the series' key.
constexpr char kSeriesKeyed[] = "series_id = (SELECT id FROM series WHERE device_id = ? AND kind = ? AND object = ?)";

// Rows casts the kind from a stored integer, so a number outside the enum can arrive here; it is
// named as a value.
const char* KindName(TSampleKind kind) {
  switch (kind) {
    case TSampleKind::Led: return "led";
    case TSampleKind::Value: return "value";
    case TSampleKind::UpTime: return "uptime";
  }
  return "value";
}

}  // namespace

THistoryStore::THistoryStore(TStoreSettings settings) : db_(std::move(settings)) {
  // The cached series ids and last times hold for the open database alone; another one opened
  // later may number its series differently.
  db_.OnClose = [this] { ForgetWhatWasWritten(); };
}

// Closed in the body, while the maps that the OnClose hook empties still exist.
THistoryStore::~THistoryStore() { db_.Close(); }

// Finds a device by address and type, the name being an attribute that may change. Returns -1 when
// the device is unknown and create is false, or when a statement fails. Readers pass create as
// false, so that looking at a device neither adds nor renames it; their queries then run with -1,
// which matches no row.
long long THistoryStore::DeviceId(const TDeviceKey& device, bool create) {
  QSqlDatabase database = db_.Database();
  QSqlQuery find(database);
  find.prepare("SELECT id, name FROM device WHERE address = ? AND type = ?");
  find.addBindValue(db_.Text(device.Address));
  find.addBindValue(db_.Text(device.Type));
  if (find.exec() && find.next()) {
    const long long id = find.value(0).toLongLong();
    // Recording under a new name: the device keeps its history and takes the name.
    if (create && find.value(1).toString() != db_.Text(device.Name)) {
      QSqlQuery rename(database);
      rename.prepare("UPDATE device SET name = ? WHERE id = ?");
      rename.addBindValue(db_.Text(device.Name));
      rename.addBindValue(id);
      if (!rename.exec()) {
        db_.Fail(rename.lastError());
        return -1;
      }
    }
    return id;
  }
  if (!create) return -1;
  QSqlQuery insert(database);
  insert.prepare("INSERT INTO device (address, name, type) VALUES (?, ?, ?)");
  insert.addBindValue(db_.Text(device.Address));
  insert.addBindValue(db_.Text(device.Name));
  insert.addBindValue(db_.Text(device.Type));
  if (!insert.exec()) {
    db_.Fail(insert.lastError());
    return -1;
  }
  // Reads the new row's id back by its unique address and type, which works alike in both
  // databases. With create false the call cannot insert again, so it ends there.
  return DeviceId(device, false);
}

// Writes the whole batch or nothing of it. An empty string means success, so each failure path has
// to return some text.
std::string THistoryStore::Write(const TBatch& batch) {
  if (!db_.IsOpen()) return "the history is not open";
  QSqlDatabase database = db_.Database();
  db_.ClearFailure();
  if (!database.transaction()) {
    db_.Fail(database.lastError());
    return db_.LastError().toStdString();
  }
  const bool sqlite = db_.Settings().Dialect == TDialect::SQLite;
  // With two arguments MIN and MAX are scalar functions in SQLite; in PostgreSQL they are
  // aggregates only, and LEAST and GREATEST do this work.
  const QString least = sqlite ? "MIN" : "LEAST";
  const QString greatest = sqlite ? "MAX" : "GREATEST";
  QSqlQuery reading(database);
  // A series has one reading a millisecond, a device one ping: what is
  // already there is kept once (see DistinctTime for a burst).
  reading.prepare("INSERT INTO reading (series_id, at, raw, value, shown) VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING");
  // The hourly and ten-minute rollups, kept as the rows come.
  struct TRollupWriter {
    QSqlQuery Readings, Pings;
    int64_t Ms;
  };
  std::vector<TRollupWriter> rollups;
  // Prepared once per rollup table pair and bound again for each row, so that a batch does not
  // parse the same statements over and over.
  for (const TRollupTables& rollup : kRollupTables) {
    TRollupWriter& writer = rollups.emplace_back(TRollupWriter{QSqlQuery(database), QSqlQuery(database), rollup.Ms});
    // The values go in by position, so their order must follow the columns of ReadingRollupTable:
    // key, slot, first and last time, low, high, count. The first reading of a slot makes the row,
    // later ones widen it: a slot with low 3, high 5 and 4 readings that gets a 7 becomes low 3,
    // high 7 and 5 readings.
    writer.Readings.prepare(
        QString("INSERT INTO %3 AS h VALUES (?, ?, ?, ?, ?, ?, 1) "
                "ON CONFLICT (series_id, %4) DO UPDATE SET first_at = %1(h.first_at, excluded.first_at), "
                "last_at = %2(h.last_at, excluded.last_at), low = %1(h.low, excluded.low), "
                "high = %2(h.high, excluded.high), readings = h.readings + 1")
            .arg(least, greatest, rollup.Readings, rollup.Slot));
    // A NULL round trip (a time-out) must not make the slot's low or high NULL.
    writer.Pings.prepare(
        QString("INSERT INTO %3 AS h VALUES (?, ?, ?, ?, ?, ?, 1, ?) "
                "ON CONFLICT (device_id, %4) DO UPDATE SET first_at = %1(h.first_at, excluded.first_at), "
                "last_at = %2(h.last_at, excluded.last_at), "
                "low = %1(COALESCE(h.low, excluded.low), COALESCE(excluded.low, h.low)), "
                "high = %2(COALESCE(h.high, excluded.high), COALESCE(excluded.high, h.high)), pings = h.pings + 1, "
                "timeouts = h.timeouts + excluded.timeouts")
            .arg(least, greatest, rollup.Pings, rollup.Slot));
  }
  QSqlQuery ping(database);
  ping.prepare("INSERT INTO ping (device_id, at, rtt) VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
  QSqlQuery write(database);
  write.prepare(
      "INSERT INTO write_event (device_id, at, kind, object, written, result, read_back) VALUES (?, ?, ?, ?, ?, ?, ?)");
  // A line counted again replaces what was written of it.
  QSqlQuery eventRepeat(database);
  eventRepeat.prepare("UPDATE event_line SET at = ?, repeats = ? WHERE first_at = ? AND device = ? AND text = ?");
  QSqlQuery eventLine(database);
  eventLine.prepare("INSERT INTO event_line (first_at, at, device, text, problem, repeats) VALUES (?, ?, ?, ?, ?, ?)");

  // Cleared by the first failure and not set again within the batch; it decides between commit and
  // rollback at the end.
  bool done = true;
  // True when the statement changed a row.
  const auto run = [&](QSqlQuery& query, std::initializer_list<QVariant> values) {
    // After a failure the remaining statements are skipped: PostgreSQL refuses them in a failed
    // transaction anyway, and their errors would cover the first one.
    if (!done) return false;
    for (const QVariant& value : values) query.addBindValue(value);
    done = query.exec();
    if (!done) db_.Fail(query.lastError());
    // ON CONFLICT DO NOTHING succeeds with 0 rows for a duplicate, and an UPDATE that matches
    // nothing does the same. Callers rely on that false to leave a duplicate out of the rollups
    // and to insert an event line that is not there yet.
    return done && query.numRowsAffected() != 0;
  };
  // A batch is mostly one device's: its id is looked up once.
  TDeviceKey lastDevice;
  long long lastId = -1;
  const auto idOf = [&](const TDeviceKey& device) {
    // The name is compared as well, so that a rename in the middle of a batch reaches DeviceId,
    // which stores the new name.
    if (lastId < 0 || !(device == lastDevice) || device.Name != lastDevice.Name) {
      lastDevice = device;
      lastId = DeviceId(device, true);
    }
    done = done && lastId >= 0;
    return lastId;
  };
  // The start of the slot a time falls in, by integer division: 8,000,000 gives 7,200,000 for the
  // hour and 7,800,000 for the ten minutes.
  const auto slotOf = [](int64_t at, int64_t ms) { return static_cast<qlonglong>(at / ms * ms); };
  // A null that still carries its type, for a row whose value column stays empty.
  const QVariant noNumber{QMetaType(QMetaType::Double)};

  for (const TReading& r : batch.Readings) {
    const long long id = idOf(r.Device);
    for (const TSample& sample : r.Samples) {
      // Not looked up once the batch has failed; -1 then marks the series as unknown, and run
      // ignores the rest.
      const long long series = done ? SeriesId(id, sample) : -1;
      done = done && series >= 0;
      // The time may be moved by some milliseconds. The row and its rollup slots both use the
      // moved time, so that a reading pushed over the end of an hour is counted in the hour its
      // row lies in.
      const int64_t sampleAt = DistinctTime(lastReadingAt_, series, r.At);
      const auto at = static_cast<qlonglong>(sampleAt);
      double number = sample.Value.value_or(0);
      // Just a measured value that is a number fills the value column. LEDs and up-times leave it
      // NULL, and so does a value shown without a number.
      const bool isNumber = sample.Kind == TSampleKind::Value && sample.Value.has_value();
      const bool added =
          run(reading, {series, at,
                        sample.Raw ? QVariant(static_cast<qlonglong>(*sample.Raw)) : QVariant(QMetaType(QMetaType::LongLong)),
                        isNumber ? QVariant(number) : noNumber, db_.Text(sample.Shown)});
      // Set after the row is written: the row keeps the raw state, the rollups get the severity,
      // whose maximum is the worst state of the slot. Raw 1 counts as 2, no answer as 1, raw 0 as
      // 0.
      if (sample.Kind == TSampleKind::Led) number = LedSeverity(sample.Raw);
      // Counted only when the row was really added; otherwise a reading sent twice would raise the
      // count twice. Up-times get no rollups, which is why Objects looks for them among the
      // readings.
      if (added && (isNumber || sample.Kind == TSampleKind::Led))
        for (TRollupWriter& rollup : rollups)
          run(rollup.Readings, {series, slotOf(sampleAt, rollup.Ms), at, at, number, number});
    }
  }
  for (const TPing& p : batch.Pings) {
    const long long id = idOf(p.Device);
    const int64_t pingAt = DistinctTime(lastPingAt_, id, p.At);
    const auto at = static_cast<qlonglong>(pingAt);
    // A time-out binds NULL as the slot's low and high. The COALESCE pairs of the upsert then put
    // the known side in for the missing one: a low of 12 meeting NULL becomes the smaller of 12
    // and 12. A slot with nothing but time-outs keeps NULL.
    const QVariant trip = p.RoundTripMs ? QVariant(*p.RoundTripMs) : QVariant(QMetaType(QMetaType::Int));
    if (run(ping, {id, at, trip}))
      for (TRollupWriter& rollup : rollups)
        run(rollup.Pings, {id, slotOf(pingAt, rollup.Ms), at, at, trip, trip, p.RoundTripMs ? 0 : 1});
  }
  // The arguments, idOf among them, are evaluated before run looks at done, so a write whose
  // device could not be resolved is not executed.
  for (const TWrite& w : batch.Writes)
    run(write, {idOf(w.Device), static_cast<qlonglong>(w.At), WriteKindName(w.Kind),
                db_.Text(w.Object), db_.Text(w.Written), db_.Text(w.Result), db_.Text(w.ReadBack)});
  // A line seen once is inserted straight away. A repeated one first updates the row with the same
  // first time, device and text; when no such row is left, for instance after pruning, it is
  // inserted with the count it has reached.
  for (const TEventLine& e : batch.Events)
    if (e.Repeats == 1 || !run(eventRepeat, {static_cast<qlonglong>(e.At), e.Repeats, static_cast<qlonglong>(e.FirstAt),
                                             db_.Text(e.Device), db_.Text(e.Text)}))
      run(eventLine, {static_cast<qlonglong>(e.FirstAt), static_cast<qlonglong>(e.At), db_.Text(e.Device), db_.Text(e.Text),
                      e.Problem ? 1 : 0, e.Repeats});

  if (!done) {
    database.rollback();
    // The rollback also took back series created in this batch, so their cached ids would point at
    // nothing. The last times must go too: a reading at 1000 sent again after the failure would
    // otherwise be taken for a burst and written at 1001.
    ForgetWhatWasWritten();
    return db_.LastError().isEmpty() ? "the write failed" : db_.LastError().toStdString();
  }
  // A commit can still fail, and then the maps are as wrong as after a failed statement.
  if (!database.commit()) {
    db_.Fail(database.lastError());
    database.rollback();
    ForgetWhatWasWritten();
    return db_.LastError().toStdString();
  }
  return {};
}

// Gives each time of a key that falls within the burst under way the next free millisecond, since
// a key and a time allow one row. Given is the burst's first time, Written the last one handed
// out. Times given as 1000, 1000, 1000, 1001 are written as 1000, 1001, 1002, 1003; a following
// 2000 stays 2000 and starts a new burst. A time before the burst may still meet a stored row, and
// the insert then keeps the older one.
int64_t THistoryStore::DistinctTime(std::map<long long, TLastTime>& last, long long key, int64_t at) {
  const auto [known, first] = last.try_emplace(key, TLastTime{at, at});
  if (first) return at;
  // A burst spread over the milliseconds after its first time goes on
  // spreading a time that falls among them (given t, t, t+1); a time before
  // or after the burst is written as given.
  TLastTime& burst = known->second;
  if (at >= burst.Given && at <= burst.Written) return ++burst.Written;
  burst = {at, at};
  return at;
}

// Costs no more than lookups: ids are read from the database again, and the next time of each key
// is taken as given.
void THistoryStore::ForgetWhatWasWritten() {
  seriesIds_.clear();
  lastReadingAt_.clear();
  lastPingAt_.clear();
}

// Returns the id of the series a sample belongs to, making the series when needed, or -1 with the
// failure noted in db_. It runs inside Write's transaction, so what it caches holds only as long
// as that transaction is not undone.
long long THistoryStore::SeriesId(long long deviceId, const TSample& sample) {
  const std::string& caption = sample.Caption.empty() ? sample.Object : sample.Caption;
  const auto key = std::tuple{deviceId, static_cast<int>(sample.Kind), sample.Object};
  // A cached series with another caption is no hit: the way through the database below stores the
  // new caption.
  if (const auto known = seriesIds_.find(key); known != seriesIds_.end() && known->second.Caption == caption)
    return known->second.Id;
  QSqlDatabase database = db_.Database();
  const QVariantList series{deviceId, static_cast<int>(sample.Kind), db_.Text(sample.Object)};
  // Hands the executed query back for reading, or an empty optional once the error is noted. Both
  // returns name the optional type because a lambda's return type is deduced and has to be the
  // same in each.
  const auto exec = [&](const QString& statement, const QVariantList& values) {
    QSqlQuery query(database);
    query.prepare(statement);
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec()) {
      db_.Fail(query.lastError());
      return std::optional<QSqlQuery>();
    }
    return std::optional<QSqlQuery>(std::move(query));
  };
  const QString find = "SELECT id, caption FROM series WHERE device_id = ? AND kind = ? AND object = ?";
  auto named = exec(find, series);
  if (!named) return -1;
  if (!named->next()) {
    // Recorded before under its caption (a series of that name kept before
    // series had keys): those readings are this series' past.
    if (caption != sample.Object &&
        !exec("UPDATE series SET object = ? WHERE device_id = ? AND kind = ? AND object = ?",
              QVariantList{db_.Text(sample.Object), deviceId, static_cast<int>(sample.Kind), db_.Text(caption)}))
      return -1;
    // When the UPDATE above took over an old row, that row now has this key and the insert does
    // nothing. Its id did not change, so the readings and rollups under it follow without being
    // touched. The second find then reads the id of whichever row is there.
    if (!exec("INSERT INTO series (device_id, kind, object, caption) VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING",
              series + QVariantList{db_.Text(caption)}) ||
        !(named = exec(find, series)))
      return -1;
    if (!named->next()) {
      db_.SetError("a series was not kept");
      return -1;
    }
  }
  const long long id = named->value(0).toLongLong();
  // The caption is just a label, so a new one changes the row in place and the series keeps its id
  // and its past.
  if (named->value(1).toString() != db_.Text(caption) &&
      !exec("UPDATE series SET caption = ? WHERE id = ?", QVariantList{db_.Text(caption), id}))
    return -1;
  // Remembered last, when no statement has failed, so that a half-done lookup is tried again.
  seriesIds_[key] = {caption, id};
  return id;
}

std::vector<TDeviceKey> THistoryStore::Devices() {
  std::vector<TDeviceKey> devices;
  QSqlQuery query(db_.Database());
  if (!query.exec("SELECT address, name, type FROM device ORDER BY address, name, type")) return devices;
  while (query.next())
    devices.push_back({query.value(0).toString().toStdString(), query.value(1).toString().toStdString(),
                       query.value(2).toString().toStdString()});
  return devices;
}

// The first and last time of a device, from the hourly rollups instead of the far larger tables of
// rows; their first_at and last_at are exact times, not slot starts. Up-times have no rollups and
// do not count here. A device without data gives 0 and 0.
std::pair<int64_t, int64_t> THistoryStore::Extent(const TDeviceKey& device) {
  const long long id = DeviceId(device, false);
  int64_t first = 0, last = 0;
  const char* const spans[] = {
      "MIN(first_at), MAX(last_at) FROM reading_hour WHERE series_id IN (SELECT id FROM series WHERE device_id = ?)",
      "MIN(first_at), MAX(last_at) FROM ping_hour WHERE device_id = ?",
      "MIN(at), MAX(at) FROM write_event WHERE device_id = ?"};
  for (const char* span : spans) {
    QSqlQuery query(db_.Database());
    query.prepare(QString("SELECT %1").arg(span));
    query.addBindValue(id);
    // MIN and MAX over no rows still return one row, holding NULLs, so an empty table is told by
    // the NULL and not by a missing row.
    if (!query.exec() || !query.next() || query.value(0).isNull()) continue;
    const int64_t low = query.value(0).toLongLong();
    const int64_t high = query.value(1).toLongLong();
    // Here 0 means that no time was found yet; a plain minimum would stay at 0.
    first = first == 0 ? low : std::min(first, low);
    last = std::max(last, high);
  }
  return {first, last};
}

// Names the series that still have data, as a series' row may outlast its readings. For LEDs and
// values the hourly rollups answer this with fewer rows to look through. Sorted by caption, then
// by object.
std::vector<TSeriesName> THistoryStore::Objects(const TDeviceKey& device, TSampleKind kind) {
  std::vector<TSeriesName> objects;
  const long long id = DeviceId(device, false);
  QSqlQuery query(db_.Database());
  query.prepare(QString("SELECT object, caption FROM series s WHERE device_id = ? AND kind = ? AND EXISTS (SELECT 1 "
                        "FROM %1 r WHERE r.series_id = s.id) ORDER BY 2, 1")
                    .arg(kind == TSampleKind::UpTime ? "reading" : "reading_hour"));
  query.addBindValue(id);
  query.addBindValue(static_cast<int>(kind));
  if (!query.exec()) return objects;
  while (query.next())
    objects.push_back({query.value(0).toString().toStdString(), query.value(1).toString().toStdString()});
  return objects;
}

// The single points of a series, both ends of the range included. For kinds other than values the
// raw number is given, and 2 where there was none: an LED's 0, 1 and no answer come out as 0, 1
// and 2. Buckets speaks of severities instead, where the same three are 0, 2 and 1.
std::vector<TPoint> THistoryStore::Series(const TDeviceKey& device, TSampleKind kind, const std::string& object,
                                          int64_t from, int64_t to) {
  std::vector<TPoint> points;
  const long long id = DeviceId(device, false);
  QSqlQuery query(db_.Database());
  query.setForwardOnly(true);
  // A measured value without a number ("???") has none in the value column.
  query.prepare(QString("SELECT at, raw, value FROM reading WHERE %1 AND at >= ? AND at <= ? %2 ORDER BY at")
                    .arg(kSeriesKeyed, kind == TSampleKind::Value ? "AND value IS NOT NULL" : ""));
  // The first three values fill the placeholders of kSeriesKeyed, so their order is device, kind,
  // object, ahead of the time range.
  query.addBindValue(id);
  query.addBindValue(static_cast<int>(kind));
  query.addBindValue(db_.Text(object));
  query.addBindValue(static_cast<qlonglong>(from));
  query.addBindValue(static_cast<qlonglong>(to));
  if (!query.exec()) return points;
  while (query.next())
    points.push_back({query.value(0).toLongLong(), kind == TSampleKind::Value ? query.value(2).toDouble()
                                                   : query.value(1).isNull()  ? 2
                                                                              : query.value(1).toDouble()});
  return points;
}

namespace {

// Expects the column number first, which serves just to group and sort, then first and last time,
// low, high, count and time-outs. Columns without rows are absent from the result. Where all pings
// timed out low and high are NULL and read as 0; the count then equals the time-outs.
std::vector<TBucket> ReadBuckets(QSqlQuery& query) {
  std::vector<TBucket> buckets;
  if (!query.exec()) return buckets;
  while (query.next())
    buckets.push_back({query.value(1).toLongLong(), query.value(2).toLongLong(), query.value(3).toDouble(),
                       query.value(4).toDouble(), query.value(5).toLongLong(), query.value(6).toLongLong()});
  return buckets;
}

// The column of a row's time: (time - from) * columns / (to - from + 1),
// in integers, the same in both databases.
QString ColumnOf(const QString& time, int64_t from, int64_t to, int columns) {
  // With from 0, to 999 and 10 columns, time 250 falls in column 2 and time 999 in column 9;
  // without the + 1 the last time would land in a column 10. The lower limit of 1 keeps an
  // inverted range from dividing by zero or less. A rollup slot that starts before from gives a
  // small negative number, which integer division turns into column 0.
  return QString("((%1 - %2) * %3 / %4)").arg(time).arg(from).arg(columns).arg(std::max<int64_t>(to - from + 1, 1));
}

}  // namespace

std::vector<TBucket> THistoryStore::QueryBuckets(const QString& statement, const QVariantList& values) {
  QSqlQuery query(db_.Database());
  query.setForwardOnly(true);
  query.prepare(statement);
  for (const QVariant& value : values) query.addBindValue(value);
  return ReadBuckets(query);
}

// The rollup whose slots fit a plot's columns (each column a slot or more,
// so that they give it exactly enough): the hours, the ten minutes where
// the history has them, or none (the plot reads the rows themselves).
const TRollupTables* THistoryStore::RollupFor(int64_t from, int64_t to, int columns) const {
  // A year of 365 days over 1000 columns has 31,536,000 ms a column and reads the hours. A day
  // over 100 columns has 864,000 and reads the ten minutes; over 1000 columns it has 86,400 and
  // reads the rows.
  const int64_t column = (to - from + 1) / std::max(columns, 1);
  if (column >= kRollupTables[0].Ms) return &kRollupTables[0];
  // Ten-minute rollups begin at a set time in a history that is older than they are; a range
  // starting earlier would show a gap there, so it is read from the rows.
  if (column >= kRollupTables[1].Ms && from >= db_.FineRollupsFrom()) return &kRollupTables[1];
  return nullptr;
}

std::vector<TBucket> THistoryStore::Buckets(const TDeviceKey& device, TSampleKind kind, const std::string& object,
                                            int64_t from, int64_t to, int columns) {
  const QVariant id = DeviceId(device, false);
  // The lower bound is rounded down to a slot's start, or the slot that from lies in would be
  // lost: from 8,000,000 must find the hour 7,200,000. The first column can therefore include
  // readings from shortly before from.
  if (const TRollupTables* rollup = RollupFor(from, to, columns))
    return QueryBuckets(QString("SELECT %1 AS c, MIN(first_at), MAX(last_at), MIN(low), MAX(high), SUM(readings), 0 "
                                "FROM %2 WHERE %4 AND %3 >= ? AND %3 <= ? GROUP BY c ORDER BY c")
                            .arg(ColumnOf(rollup->Slot, from, to, columns), rollup->Readings, rollup->Slot, kSeriesKeyed),
                        {id, static_cast<int>(kind), db_.Text(object), static_cast<qlonglong>(from / rollup->Ms * rollup->Ms),
                         static_cast<qlonglong>(to)});
  // The same measure that Write puts into the rollups, so that a plot shows the same values
  // whether it reads slots or rows.
  const QString measure = kind == TSampleKind::Led ? kLedSeveritySql : "value";
  return QueryBuckets(QString("SELECT %1 AS c, MIN(at), MAX(at), MIN(%2), MAX(%2), COUNT(*), 0 FROM reading "
                              "WHERE %3 AND at >= ? AND at <= ? AND %2 IS NOT NULL GROUP BY c ORDER BY c")
                          .arg(ColumnOf("at", from, to, columns), measure, kSeriesKeyed),
                      {id, static_cast<int>(kind), db_.Text(object), static_cast<qlonglong>(from),
                       static_cast<qlonglong>(to)});
}

// Like Buckets, but with the time-outs counted beside the pings: they are part of the count, while
// MIN and MAX pass over their NULL round trips.
std::vector<TBucket> THistoryStore::PingBuckets(const TDeviceKey& device, int64_t from, int64_t to, int columns) {
  const qlonglong id = DeviceId(device, false);
  if (const TRollupTables* rollup = RollupFor(from, to, columns))
    return QueryBuckets(QString("SELECT %1 AS c, MIN(first_at), MAX(last_at), MIN(low), MAX(high), SUM(pings), "
                                "SUM(timeouts) FROM %2 WHERE device_id = ? AND %3 >= ? AND %3 <= ? "
                                "GROUP BY c ORDER BY c")
                            .arg(ColumnOf(rollup->Slot, from, to, columns), rollup->Pings, rollup->Slot),
                        {id, static_cast<qlonglong>(from / rollup->Ms * rollup->Ms), static_cast<qlonglong>(to)});
  return QueryBuckets(QString("SELECT %1 AS c, MIN(at), MAX(at), MIN(rtt), MAX(rtt), COUNT(*), "
                              "SUM(CASE WHEN rtt IS NULL THEN 1 ELSE 0 END) FROM ping "
                              "WHERE device_id = ? AND at >= ? AND at <= ? GROUP BY c ORDER BY c")
                          .arg(ColumnOf("at", from, to, columns)),
                      {id, static_cast<qlonglong>(from), static_cast<qlonglong>(to)});
}

// A time-out is kept as a point with NaN for its value, so that it cannot be mistaken for a round
// trip of 0 ms; Rows tells it by that.
std::vector<TPoint> THistoryStore::Pings(const TDeviceKey& device, int64_t from, int64_t to) {
  std::vector<TPoint> points;
  QSqlQuery query(db_.Database());
  query.setForwardOnly(true);
  query.prepare("SELECT at, rtt FROM ping WHERE device_id = ? AND at >= ? AND at <= ? ORDER BY at");
  query.addBindValue(DeviceId(device, false));
  query.addBindValue(static_cast<qlonglong>(from));
  query.addBindValue(static_cast<qlonglong>(to));
  if (!query.exec()) return points;
  while (query.next())
    points.push_back({query.value(0).toLongLong(), query.value(1).isNull() ? std::numeric_limits<double>::quiet_NaN()
                                                                           : query.value(1).toDouble()});
  return points;
}

std::vector<TWrite> THistoryStore::Writes(const TDeviceKey& device, int64_t from, int64_t to) {
  std::vector<TWrite> writes;
  QSqlQuery query(db_.Database());
  query.prepare(
      "SELECT at, kind, object, written, result, read_back FROM write_event WHERE device_id = ? AND at >= ? AND "
      "at <= ? ORDER BY at");
  query.addBindValue(DeviceId(device, false));
  query.addBindValue(static_cast<qlonglong>(from));
  query.addBindValue(static_cast<qlonglong>(to));
  if (!query.exec()) return writes;
  while (query.next())
    writes.push_back({device, query.value(0).toLongLong(),
                      WriteKindNamed(query.value(1).toString().toStdString()),
                      query.value(2).toString().toStdString(), query.value(3).toString().toStdString(),
                      query.value(4).toString().toStdString(), query.value(5).toString().toStdString()});
  return writes;
}

// Lines that overlap the range: last seen at since or later, first seen before the end. Descending
// order with the limit picks the newest ones, and the reversal then gives them oldest first.
std::vector<TEventLine> THistoryStore::EventLines(int64_t since, int64_t before, size_t most) {
  std::vector<TEventLine> lines;
  QSqlQuery query(db_.Database());
  query.prepare(
      "SELECT first_at, at, device, text, problem, repeats FROM event_line WHERE at >= ? AND first_at < ? ORDER BY at "
      "DESC LIMIT ?");
  query.addBindValue(static_cast<qlonglong>(since));
  query.addBindValue(static_cast<qlonglong>(before));
  query.addBindValue(static_cast<qlonglong>(most));
  if (!query.exec()) return lines;
  while (query.next())
    lines.push_back({query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString().toStdString(),
                     query.value(3).toString().toStdString(), query.value(4).toInt() != 0, query.value(5).toInt()});
  std::reverse(lines.begin(), lines.end());
  return lines;
}

// Collects all that is kept of a device over a time range, for an export. When progress returns
// false it stops and returns what it has, still in order of series and not of time; the caller
// must know that it was stopped.
std::vector<TRow> THistoryStore::Rows(const TDeviceKey& device, int64_t from, int64_t to,
                                      const TExportProgress& progress) {
  std::vector<TRow> rows;
  const long long id = DeviceId(device, false);
  QSqlDatabase database = db_.Database();
  struct TNamedSeries {
    qlonglong Id;
    int Kind;
    std::string Object;
    std::string Caption;
  };
  std::vector<TNamedSeries> series;
  QSqlQuery query(database);
  query.setForwardOnly(true);
  query.prepare("SELECT id, kind, object, caption FROM series WHERE device_id = ?");
  query.addBindValue(id);
  if (query.exec())
    while (query.next())
      series.push_back({query.value(0).toLongLong(), query.value(1).toInt(), query.value(2).toString().toStdString(),
                        query.value(3).toString().toStdString()});
  // The readings of one time in the order of their keys, whatever the
  // database's collation.
  std::sort(series.begin(), series.end(), [](const TNamedSeries& a, const TNamedSeries& b) {
    return std::tie(a.Object, a.Kind) < std::tie(b.Object, b.Kind);
  });
  const size_t parts = series.size() + 2;  // and the pings, and the writes
  size_t done = 0;
  // Asked before each part, with the number of parts already done: three series make five parts,
  // reported as 0 to 4. Without a progress function it just goes on.
  const auto goOn = [&] { return !progress || progress(done++, parts); };
  query.prepare("SELECT at, raw, shown, value FROM reading WHERE series_id = ? AND at >= ? AND at <= ? ORDER BY at");
  for (const TNamedSeries& one : series) {
    if (!goOn()) return rows;
    // The statement is prepared once; after each execution binding starts again at the first
    // placeholder.
    query.addBindValue(one.Id);
    query.addBindValue(static_cast<qlonglong>(from));
    query.addBindValue(static_cast<qlonglong>(to));
    if (!query.exec()) continue;
    // Fifteen significant digits give a decimal back as it was, 0.1 as 0.1, where seventeen would
    // print 0.10000000000000001. Without a number the text shown is exported.
    while (query.next()) {
      // A measured value at the precision it was recorded at, not as rounded for the panel.
      std::string value = query.value(3).isNull()
                              ? query.value(2).toString().toStdString()
                              : QString::number(query.value(3).toDouble(), 'g', 15).toStdString();
      rows.push_back({query.value(0).toLongLong(), KindName(static_cast<TSampleKind>(one.Kind)), one.Caption,
                      query.value(1).isNull() ? "" : query.value(1).toString().toStdString(), value});
    }
  }
  if (!goOn()) return rows;
  for (const TPoint& ping : Pings(device, from, to))
    rows.push_back({ping.At, "ping", "", "", std::isnan(ping.Value) ? "timeout" : std::to_string(static_cast<long long>(ping.Value))});
  if (!goOn()) return rows;
  // A write that went well exports the value read back from the device, another one its result, so
  // that the reason stands where the value would be.
  for (const TWrite& write : Writes(device, from, to))
    rows.push_back({write.At, WriteKindName(write.Kind), write.Object, write.Written,
                    write.Result == "ok" ? write.ReadBack : write.Result});
  // Stable, so that rows of the same millisecond keep the order they were collected in: readings
  // by object and kind, then pings, then writes.
  std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.At < b.At; });
  return rows;
}

}  // namespace qz::history
