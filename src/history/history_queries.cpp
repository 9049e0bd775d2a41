/*
 * Reads the recorded history back for plots, lists and export. Each method finds the device's id
 * through db_, runs its statements on db_'s database and copies the rows into plain structures; a
 * query that fails gives no rows and no error. For plots, RollupFor chooses between summary tables
 * and the single rows, and Buckets and PingBuckets build statements with one column layout, so
 * that ReadBuckets can read them all. Rows joins readings, pings and writes into one list ordered
 * by time.
 */
#include "history_queries.h"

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

// Rows casts a stored integer to TSampleKind, so a number outside the cases can arrive here; the
// line after the switch names it "value".
const char* KindName(TSampleKind kind) {
  switch (kind) {
    case TSampleKind::Led: return "led";
    case TSampleKind::Value: return "value";
    case TSampleKind::UpTime: return "uptime";
  }
  return "value";
}

}  // namespace

std::vector<TDeviceKey> THistoryQueries::Devices() {
  std::vector<TDeviceKey> devices;
  QSqlQuery query(db_.Database());
  if (!query.exec("SELECT address, name, type FROM device ORDER BY address, name, type")) return devices;
  while (query.next())
    devices.push_back({query.value(0).toString().toStdString(), query.value(1).toString().toStdString(),
                       query.value(2).toString().toStdString()});
  return devices;
}

// Joins the spans of the readings, the pings and the writes: 500 to 900 and 300 to 700 give 300 to
// 900. A pair of zeros means that nothing was found.
std::pair<int64_t, int64_t> THistoryQueries::Extent(const TDeviceKey& device) {
  const long long id = db_.DeviceId(device, false);
  int64_t first = 0, last = 0;
  const char* const spans[] = {
      "MIN(first_at), MAX(last_at) FROM reading_hour WHERE series_id IN (SELECT id FROM series WHERE device_id = ?)",
      "MIN(first_at), MAX(last_at) FROM ping_hour WHERE device_id = ?",
      "MIN(at), MAX(at) FROM write_event WHERE device_id = ?"};
  for (const char* span : spans) {
    QSqlQuery query(db_.Database());
    query.prepare(QString("SELECT %1").arg(span));
    query.addBindValue(id);
    // MIN and MAX over no rows still return one row, holding nulls, so the null test and not
    // next() is what notices an empty table.
    if (!query.exec() || !query.next() || query.value(0).isNull()) continue;
    const int64_t low = query.value(0).toLongLong();
    const int64_t high = query.value(1).toLongLong();
    // Zero stands for "none yet"; without that case std::min would keep first at 0 for good.
    first = first == 0 ? low : std::min(first, low);
    last = std::max(last, high);
  }
  return {first, last};
}

// The EXISTS part leaves out series that have no rows in the table looked at. ORDER BY 2, 1 sorts
// by caption first and then by object.
std::vector<TSeriesName> THistoryQueries::Objects(const TDeviceKey& device, TSampleKind kind) {
  std::vector<TSeriesName> objects;
  const long long id = db_.DeviceId(device, false);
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

std::vector<TPoint> THistoryQueries::Series(const TDeviceKey& device, TSampleKind kind, const std::string& object,
                                          int64_t from, int64_t to) {
  std::vector<TPoint> points;
  const long long id = db_.DeviceId(device, false);
  QSqlQuery query(db_.Database());
  // Rows are read once from first to last, so Qt need not keep those already passed.
  query.setForwardOnly(true);
  // A measured value without a number ("???") has none in the value column.
  query.prepare(QString("SELECT at, raw, value FROM reading WHERE %1 AND at >= ? AND at <= ? %2 ORDER BY at")
                    .arg(kSeriesKeyed, kind == TSampleKind::Value ? "AND value IS NOT NULL" : ""));
  // The values go in by position: device, kind and object for kSeriesKeyed, then the two ends of
  // the time span, both included.
  query.addBindValue(id);
  query.addBindValue(static_cast<int>(kind));
  query.addBindValue(db_.Text(object));
  query.addBindValue(static_cast<qlonglong>(from));
  query.addBindValue(static_cast<qlonglong>(to));
  if (!query.exec()) return points;
  // A measured value comes from the value column. For the other kinds the raw column is used, and
  // a null there becomes 2.
  while (query.next())
    points.push_back({query.value(0).toLongLong(), kind == TSampleKind::Value ? query.value(2).toDouble()
                                                   : query.value(1).isNull()  ? 2
                                                                              : query.value(1).toDouble()});
  return points;
}

namespace {

// Column 0 only groups and sorts, so reading starts at 1: first time, last time, low, high, count,
// timeouts. Every statement passed in must keep that order. Null low and high, as in a bucket of
// timeouts alone, turn into 0, so such a bucket is known by its count being equal to its timeouts.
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
  // From 1000 to 1999 in 10 columns, time 1999 gives 999 * 10 / 1000 = 9, the last column; without
  // the + 1 it would be 10, one too many. The lower bound of 1 prevents a division by zero when
  // the span is empty.
  return QString("((%1 - %2) * %3 / %4)").arg(time).arg(from).arg(columns).arg(std::max<int64_t>(to - from + 1, 1));
}

}  // namespace

// The values are bound in list order, so the list must follow the question marks in the statement.
// The numbers from ColumnOf stand in the text itself and take no place in the list.
std::vector<TBucket> THistoryQueries::QueryBuckets(const QString& statement, const QVariantList& values) {
  QSqlQuery query(db_.Database());
  query.setForwardOnly(true);
  query.prepare(statement);
  for (const QVariant& value : values) query.addBindValue(value);
  return ReadBuckets(query);
}

// The rollup whose slots fit a plot's columns (each column a slot or more,
// so that they give it exactly enough): the hours, the ten minutes where
// the history has them, or none (the plot reads the rows themselves).
const TRollupTables* THistoryQueries::RollupFor(int64_t from, int64_t to, int columns) const {
  // The time one column covers. A day of 86,400,000 ms in 100 columns gives 864,000: less than an
  // hour, more than ten minutes, so the finer table is the one to try. A column count of zero is
  // treated as one.
  const int64_t column = (to - from + 1) / std::max(columns, 1);
  if (column >= kRollupTables[0].Ms) return &kRollupTables[0];
  // The finer table serves only when the whole span lies where it has been filled; a span that
  // begins earlier would lose its oldest part, so the single rows are read for it.
  if (column >= kRollupTables[1].Ms && from >= db_.FineRollupsFrom()) return &kRollupTables[1];
  return nullptr;
}

std::vector<TBucket> THistoryQueries::Buckets(const TDeviceKey& device, TSampleKind kind, const std::string& object,
                                            int64_t from, int64_t to, int columns) {
  const QVariant id = db_.DeviceId(device, false);
  // The start is rounded down to its slot, or the slot that contains it would be left out: with
  // slots of 1000, 2500 becomes 2000. That slot still lands in column 0: over a span of 10,000 in
  // 10 columns, -500 * 10 / 10,000 is 0 in integers. It holds because RollupFor never picks slots
  // wider than a column.
  if (const TRollupTables* rollup = RollupFor(from, to, columns))
    return QueryBuckets(QString("SELECT %1 AS c, MIN(first_at), MAX(last_at), MIN(low), MAX(high), SUM(readings), 0 "
                                "FROM %2 WHERE %4 AND %3 >= ? AND %3 <= ? GROUP BY c ORDER BY c")
                            .arg(ColumnOf(rollup->Slot, from, to, columns), rollup->Readings, rollup->Slot, kSeriesKeyed),
                        {id, static_cast<int>(kind), db_.Text(object), static_cast<qlonglong>(from / rollup->Ms * rollup->Ms),
                         static_cast<qlonglong>(to)});
  // The measure is used for the low, the high and the null test alike, so rows without one are not
  // counted either. The texts are passed to a single arg call, which does not search inserted text
  // for further place markers.
  const QString measure = kind == TSampleKind::Led ? kLedSeveritySql : "value";
  return QueryBuckets(QString("SELECT %1 AS c, MIN(at), MAX(at), MIN(%2), MAX(%2), COUNT(*), 0 FROM reading "
                              "WHERE %3 AND at >= ? AND at <= ? AND %2 IS NOT NULL GROUP BY c ORDER BY c")
                          .arg(ColumnOf("at", from, to, columns), measure, kSeriesKeyed),
                      {id, static_cast<int>(kind), db_.Text(object), static_cast<qlonglong>(from),
                       static_cast<qlonglong>(to)});
}

std::vector<TBucket> THistoryQueries::PingBuckets(const TDeviceKey& device, int64_t from, int64_t to, int columns) {
  const qlonglong id = db_.DeviceId(device, false);
  // The rollup already holds counts, so they are summed here, while the statement below counts the
  // single pings. There a null rtt is a timeout: COUNT(*) includes it, MIN and MAX ignore it.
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

// A timeout is kept as a point whose value is NaN, not dropped, so a caller must test with isnan,
// as Rows does; comparing with NaN is always false.
std::vector<TPoint> THistoryQueries::Pings(const TDeviceKey& device, int64_t from, int64_t to) {
  std::vector<TPoint> points;
  QSqlQuery query(db_.Database());
  query.setForwardOnly(true);
  query.prepare("SELECT at, rtt FROM ping WHERE device_id = ? AND at >= ? AND at <= ? ORDER BY at");
  query.addBindValue(db_.DeviceId(device, false));
  query.addBindValue(static_cast<qlonglong>(from));
  query.addBindValue(static_cast<qlonglong>(to));
  if (!query.exec()) return points;
  while (query.next())
    points.push_back({query.value(0).toLongLong(), query.value(1).isNull() ? std::numeric_limits<double>::quiet_NaN()
                                                                           : query.value(1).toDouble()});
  return points;
}

std::vector<TWrite> THistoryQueries::Writes(const TDeviceKey& device, int64_t from, int64_t to) {
  std::vector<TWrite> writes;
  QSqlQuery query(db_.Database());
  query.prepare(
      "SELECT at, kind, object, written, result, read_back FROM write_event WHERE device_id = ? AND at >= ? AND "
      "at <= ? ORDER BY at");
  query.addBindValue(db_.DeviceId(device, false));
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

// A line covers the time from first_at to at and is taken when it overlaps the span. With since
// 100 and before 200, a line from 90 to 150 is in, and one starting at 200 is out.
std::vector<TEventLine> THistoryQueries::EventLines(int64_t since, int64_t before, size_t most) {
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
  // The descending order makes the limit keep the newest lines; turning them round gives them
  // oldest first.
  std::reverse(lines.begin(), lines.end());
  return lines;
}

// When progress answers false, the rows gathered so far are returned at once: incomplete, and
// still in the order of the parts and not of time.
std::vector<TRow> THistoryQueries::Rows(const TDeviceKey& device, int64_t from, int64_t to,
                                      const TExportProgress& progress) {
  std::vector<TRow> rows;
  const long long id = db_.DeviceId(device, false);
  QSqlDatabase database = db_.Database();
  struct TNamedSeries {
    qlonglong Id;
    int Kind;
    std::string Object;
    std::string Caption;
  };
  // The series are collected before any reading is fetched, because the same query object is
  // prepared again below and would lose its remaining rows.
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
  // Called before each part with the number already begun. Three series make 5 parts, and the
  // calls say 0 to 4, so progress never reports 5 of 5. Without a callback the work runs to its
  // end.
  const auto goOn = [&] { return !progress || progress(done++, parts); };
  // Prepared once and run for every series with fresh values. A series whose query fails is left
  // out and the others go on.
  query.prepare("SELECT at, raw, shown, value FROM reading WHERE series_id = ? AND at >= ? AND at <= ? ORDER BY at");
  for (const TNamedSeries& one : series) {
    if (!goOn()) return rows;
    query.addBindValue(one.Id);
    query.addBindValue(static_cast<qlonglong>(from));
    query.addBindValue(static_cast<qlonglong>(to));
    if (!query.exec()) continue;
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
  // The round trip is written as a whole number with its fraction cut off: 12.7 becomes "12".
  for (const TPoint& ping : Pings(device, from, to))
    rows.push_back({ping.At, "ping", "", "", std::isnan(ping.Value) ? "timeout" : std::to_string(static_cast<long long>(ping.Value))});
  if (!goOn()) return rows;
  // A write that succeeded shows the value read back afterwards; any other shows its result text
  // in that place.
  for (const TWrite& write : Writes(device, from, to))
    rows.push_back({write.At, WriteKindName(write.Kind), write.Object, write.Written,
                    write.Result == "ok" ? write.ReadBack : write.Result});
  // The sort must be stable: rows of the same time keep the order they were added in, readings by
  // object and kind, then pings, then writes.
  std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.At < b.At; });
  return rows;
}

}  // namespace qz::history
