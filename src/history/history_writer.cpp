/*
 * Writes a batch in one transaction and keeps the rollup tables in step with the readings and
 * pings it adds. A reading or ping first gets a time of its own from DistinctTime, and a reading
 * also gets its series' id from SeriesId; a rollup counts a row only once its insert has changed
 * the table. Series ids and last times are remembered between calls, so they have to match what
 * the open database holds and are dropped when a transaction is undone or the store closes.
 */
#include "history_writer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qz::history {

std::string THistoryWriter::Write(const TBatch& batch) {
  if (!db_.IsOpen()) return "the history is not open";
  QSqlDatabase database = db_.Database();
  // From here on LastError can only tell of this write; the return above leaves an earlier failure
  // as it was.
  db_.ClearFailure();
  if (!database.transaction()) {
    db_.Fail(database.lastError());
    return db_.LastError().toStdString();
  }
  const QString least = SmallerOfSql(db_.Settings().Dialect);
  const QString greatest = LargerOfSql(db_.Settings().Dialect);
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
  for (const TRollupTables& rollup : kRollupTables) {
    // The reference is good for this turn of the loop only: the next emplace_back may move the
    // writers.
    TRollupWriter& writer = rollups.emplace_back(TRollupWriter{QSqlQuery(database), QSqlQuery(database), rollup.Ms});
    // Values go in by position, so what is bound must follow the table's columns: key, slot, first
    // and last time, low, high. A later row widens the slot: low 5 and high 9 become 5 and 12 when
    // 12 arrives.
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
  // First time, device and text together tell which line is counted again; no id is kept for it.
  eventRepeat.prepare("UPDATE event_line SET at = ?, repeats = ? WHERE first_at = ? AND device = ? AND text = ?");
  QSqlQuery eventLine(database);
  eventLine.prepare("INSERT INTO event_line (first_at, at, device, text, problem, repeats) VALUES (?, ?, ?, ?, ?, ?)");

  // Once false it stays false: the loops below still run to their end, but run executes nothing
  // more and the batch is rolled back.
  bool done = true;
  // True when the statement changed a row.
  const auto run = [&](QSqlQuery& query, std::initializer_list<QVariant> values) {
    if (!done) return false;
    for (const QVariant& value : values) query.addBindValue(value);
    done = query.exec();
    if (!done) db_.Fail(query.lastError());
    // An insert that met an existing row gives false too, but leaves done true: a duplicate is no
    // failure.
    return done && query.numRowsAffected() != 0;
  };
  // A batch is mostly one device's: its id is looked up once.
  TDeviceKey lastDevice;
  long long lastId = -1;
  const auto idOf = [&](const TDeviceKey& device) {
    // Device equality ignores the name, so it is compared here as well; otherwise a rename within
    // the batch would not reach DeviceId.
    if (lastId < 0 || !(device == lastDevice) || device.Name != lastDevice.Name) {
      lastDevice = device;
      lastId = db_.DeviceId(device, true);
    }
    // Arguments are evaluated before run is entered, so a failed lookup clears done in time and no
    // row is written under -1.
    done = done && lastId >= 0;
    return lastId;
  };
  // The start of the slot, by whole division: with ms 600000, a time of 1250000 gives 2 * 600000 =
  // 1200000.
  const auto slotOf = [](int64_t at, int64_t ms) { return static_cast<qlonglong>(at / ms * ms); };
  const QVariant noNumber{QMetaType(QMetaType::Double)};

  for (const TReading& r : batch.Readings) {
    const long long id = idOf(r.Device);
    for (const TSample& sample : r.Samples) {
      // After a failure the series is -1, and DistinctTime notes a time under that key; the
      // rollback path clears it.
      const long long series = done ? SeriesId(id, sample) : -1;
      done = done && series >= 0;
      const int64_t sampleAt = DistinctTime(lastReadingAt_, series, r.At);
      const auto at = static_cast<qlonglong>(sampleAt);
      // The 0 is never stored for a missing value: without a number the column gets NULL and the
      // rollups are skipped.
      double number = sample.Value.value_or(0);
      const bool isNumber = sample.Kind == TSampleKind::Value && sample.Value.has_value();
      const bool added =
          run(reading, {series, at,
                        sample.Raw ? QVariant(static_cast<qlonglong>(*sample.Raw)) : QVariant(QMetaType(QMetaType::LongLong)),
                        isNumber ? QVariant(number) : noNumber, db_.Text(sample.Shown)});
      // An LED's own row keeps its raw state and a NULL value; only the rollups take the severity,
      // so that high is the slot's worst state.
      if (sample.Kind == TSampleKind::Led) number = LedSeverity(sample.Raw);
      if (added && (isNumber || sample.Kind == TSampleKind::Led))
        for (TRollupWriter& rollup : rollups)
          run(rollup.Readings, {series, slotOf(sampleAt, rollup.Ms), at, at, number, number});
    }
  }
  for (const TPing& p : batch.Pings) {
    const long long id = idOf(p.Device);
    const int64_t pingAt = DistinctTime(lastPingAt_, id, p.At);
    const auto at = static_cast<qlonglong>(pingAt);
    // A time-out goes in as NULL and adds 1 to timeouts. After a trip of 20 it leaves low and high
    // at 20; a slot of time-outs alone keeps both NULL.
    const QVariant trip = p.RoundTripMs ? QVariant(*p.RoundTripMs) : QVariant(QMetaType(QMetaType::Int));
    if (run(ping, {id, at, trip}))
      for (TRollupWriter& rollup : rollups)
        run(rollup.Pings, {id, slotOf(pingAt, rollup.Ms), at, at, trip, trip, p.RoundTripMs ? 0 : 1});
  }
  for (const TWrite& w : batch.Writes)
    run(write, {idOf(w.Device), static_cast<qlonglong>(w.At), WriteKindName(w.Kind),
                db_.Text(w.Object), db_.Text(w.Written), db_.Text(w.Result), db_.Text(w.ReadBack)});
  // A repeated line whose first writing is not in the table changes no row in the update and is
  // inserted instead, with its count.
  for (const TEventLine& e : batch.Events)
    if (e.Repeats == 1 || !run(eventRepeat, {static_cast<qlonglong>(e.At), e.Repeats, static_cast<qlonglong>(e.FirstAt),
                                             db_.Text(e.Device), db_.Text(e.Text)}))
      run(eventLine, {static_cast<qlonglong>(e.FirstAt), static_cast<qlonglong>(e.At), db_.Text(e.Device), db_.Text(e.Text),
                      e.Problem ? 1 : 0, e.Repeats});

  if (!done) {
    database.rollback();
    ForgetWhatWasWritten();
    return db_.LastError().isEmpty() ? "the write failed" : db_.LastError().toStdString();
  }
  if (!database.commit()) {
    db_.Fail(database.lastError());
    // A failed commit can leave the transaction open, which would stop the next one from starting.
    database.rollback();
    ForgetWhatWasWritten();
    return db_.LastError().toStdString();
  }
  return {};
}

// Gives rows of one key different times, as the tables keep one row a millisecond. Times 100, 100,
// 101 come out as 100, 101, 102: Given stays 100 while Written moves on to 102. A following 103
// lies past the burst and starts a new one.
int64_t THistoryWriter::DistinctTime(std::map<long long, TLastTime>& last, long long key, int64_t at) {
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

// An id from an undone transaction may name no row, and remembered times would shift a batch that
// is written again although nothing of it was kept.
void THistoryWriter::ForgetWhatWasWritten() {
  seriesIds_.clear();
  lastReadingAt_.clear();
  lastPingAt_.clear();
}

// Returns the id of the sample's series, making or renaming its row as needed, or -1 with the
// failure noted in db_.
long long THistoryWriter::SeriesId(long long deviceId, const TSample& sample) {
  const std::string& caption = sample.Caption.empty() ? sample.Object : sample.Caption;
  const auto key = std::tuple{deviceId, static_cast<int>(sample.Kind), sample.Object};
  // A changed caption counts as unknown, so that the row's caption is brought up to date below.
  if (const auto known = seriesIds_.find(key); known != seriesIds_.end() && known->second.Caption == caption)
    return known->second.Id;
  QSqlDatabase database = db_.Database();
  const QVariantList series{deviceId, static_cast<int>(sample.Kind), db_.Text(sample.Object)};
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
    // If the update above took over an old row, this insert conflicts with it and does nothing;
    // the second find then returns the old id with its readings.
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
  if (named->value(1).toString() != db_.Text(caption) &&
      !exec("UPDATE series SET caption = ? WHERE id = ?", QVariantList{db_.Text(caption), id}))
    return -1;
  // Remembered only after the statements went through, so a failed caption update is tried again
  // next time.
  seriesIds_[key] = {caption, id};
  return id;
}

}  // namespace qz::history
