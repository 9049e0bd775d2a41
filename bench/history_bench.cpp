// Figures of the device history: what recording one QZ300 refresh costs the
// window's thread (beside what writing it costs the recorder's), the time to
// open a plot of a million readings (beside reading those readings one by
// one, what handing every point to the plot would start with), and the
// database's size for a device-day of 30-second refreshes and 1-second pings
// (beside the same day as CSV); and on a year of one QZ300 and on a week of
// a hundred: retention (beside the whole-table DELETE it used to be), the
// program's start and View > History on it, plots of an hour to all of it,
// and the export of a day (beside one query of the day's readings, its
// floor); and the conversion of a year recorded by the previous version.
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "device_list_file.h"
#include "history_generator.h"
#include "history_recorder.h"
#include "history_schema.h"
#include "history_store.h"
#include "history_window.h"
#include "main_window.h"
#include "peers.h"
#include "plot_points.h"
#include "process_hooks.h"

using namespace qz::history;

namespace {

const TDeviceKey kStation{"127.0.0.14", "Main distribution", "QZ300"};
constexpr int64_t kDay = 24LL * 3600 * 1000;
// The run's yesterday, from midnight UTC: a generated history ends where the
// window's default range, the last day, shows it.
const int64_t kFrom = (QDateTime::currentMSecsSinceEpoch() / kDay - 1) * kDay;

// One refresh of a QZ300: ten LEDs, nine values and the up-time.
TBatch OneRefresh(int64_t at) {
  TReading reading{kStation, at, {}};
  for (int i = 0; i < 10; ++i)
    reading.Samples.push_back({TSampleKind::Led, "LED " + std::to_string(i), i == 7 ? 1 : 0, i == 7 ? "alarm" : "normal"});
  for (int i = 0; i < 9; ++i)
    reading.Samples.push_back({TSampleKind::Value, "Value " + std::to_string(i), 230 + i, "23." + std::to_string(i), (230.0 + i) / 10});
  reading.Samples.push_back({TSampleKind::UpTime, "sysUpTime", std::nullopt, "3 hours 2 min."});
  TBatch batch;
  batch.Readings.push_back(std::move(reading));
  return batch;
}

void Recording(const qz::test::ScratchDir& dir) {
  TStoreSettings settings;
  settings.File = dir.File("record.db");
  constexpr int kRefreshes = 2000;
  double windowMs = 0;
  {
    THistoryRecorder recorder(settings, {});
    recorder.Record(OneRefresh(kFrom));  // the file made and opened
    recorder.Flush();
    for (int i = 1; i <= kRefreshes; ++i) {
      TBatch batch = OneRefresh(kFrom + i * 30'000);
      const auto start = std::chrono::steady_clock::now();
      recorder.Record(std::move(batch));
      windowMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (i % 100 == 0) recorder.Flush();
    }
    recorder.Flush();
  }
  THistoryStore store(settings);
  store.Open();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 200; ++i) store.Write(OneRefresh(kFrom + kDay + i * 30'000));
  const double writeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 200;
  std::printf("record one QZ300 refresh (20 samples): %.4f ms on the window's thread (target <= 1 ms); "
              "the recorder's transaction takes %.3f ms on its own thread\n",
              windowMs / kRefreshes, writeMs);
}

void PlotOfAMillion(const qz::test::ScratchDir& dir) {
  TStoreSettings settings;
  settings.File = dir.File("million.db");
  constexpr int64_t kReadings = 1'000'000;
  {
    THistoryStore store(settings);
    store.Open();
    store.Write(qz::test::ValueReadings(kStation, kFrom, kReadings));
  }
  const int64_t to = kFrom + (kReadings - 1) * 30'000;
  qz::app::THistoryWindow window(settings);
  window.show();
  QElapsedTimer timer;
  timer.start();
  window.ShowDevice(kStation);
  window.SetRange(kFrom, to);
  const QLabel* info = window.findChild<QLabel*>("lbHistoryInfo");
  while (window.Loading() || !info->text().startsWith("1000000 readings")) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (timer.elapsed() > 60'000) {
      std::printf("open a plot of a million readings: not shown after a minute; the window says \"%s\"\n",
                  info->text().toUtf8().constData());
      return;
    }
  }
  window.repaint();
  const double openMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

  THistoryStore store(settings);
  store.Open();
  auto start = std::chrono::steady_clock::now();
  const auto buckets = store.Buckets(kStation, TSampleKind::Value, "Temp., C", kFrom, to, 800);
  const double bucketsMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  start = std::chrono::steady_clock::now();
  const auto every = store.Series(kStation, TSampleKind::Value, "Temp., C", kFrom, to);
  const double everyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("open a plot of %lld readings: %.0f ms to the drawn window (target <= 300 ms), of which the "
              "database's %zu buckets take %.0f ms; reading every point instead takes %.0f ms (%zu points) before "
              "any drawing\n",
              static_cast<long long>(kReadings), openMs, buckets.size(), bucketsMs, everyMs, every.size());
}

void SizeOfADay(const qz::test::ScratchDir& dir) {
  TStoreSettings settings;
  settings.File = dir.File("day.db");
  const TBatch day = qz::test::DeviceDay(kStation, kFrom);
  {
    // Written as the recorder writes it: a refresh a transaction, and the
    // pings between refreshes ten at a time.
    THistoryStore store(settings);
    store.OpenOrStartAgain(kFrom);
    auto ping = day.Pings.begin();
    for (const TReading& reading : day.Readings) {
      store.Write(TBatch{{reading}, {}, {}, {}});
      const int64_t next = reading.At + 30'000;
      while (ping != day.Pings.end() && ping->At < next) {
        TBatch pings;
        for (; ping != day.Pings.end() && ping->At < next && pings.Pings.size() < THistoryRecorder::kPingsPerBatch; ++ping)
          pings.Pings.push_back(*ping);
        store.Write(pings);
      }
    }
    store.Write(TBatch{{}, {}, day.Writes, {}});
  }
  THistoryStore store(settings);
  store.Open();
  const std::string csv = FormatCsv(kStation.Address, store.Rows(kStation, kFrom, kFrom + kDay));
  std::printf("one device-day (%zu refreshes of %zu samples, %zu pings): %.1f MB in SQLite (%.0f bytes a row), "
              "%.1f MB as CSV\n",
              day.Readings.size(), day.Readings[0].Samples.size(), day.Pings.size(),
              static_cast<double>(std::filesystem::file_size(settings.File)) / 1e6,
              static_cast<double>(std::filesystem::file_size(settings.File)) /
                  static_cast<double>(day.Readings.size() * day.Readings[0].Samples.size() + day.Pings.size()),
              static_cast<double>(csv.size()) / 1e6);
}

// The rows of the last day of a history copied back in time until it holds
// `days` days, doubling: `copy` inserts the rows at or after `since` again
// `shift` milliseconds earlier, each table of its shape.
void CopiedBack(QSqlQuery& query, int64_t days, const std::function<void(const QString& shift, const QString& since)>& copy) {
  const auto copyBack = [&](int64_t shiftDays, int64_t fromDay) {
    query.exec("BEGIN");
    copy(QString::number(shiftDays * kDay), QString::number(kFrom - fromDay * kDay));
    for (const auto& [table, slot] : {std::pair{"ping_hour", "hour"}, std::pair{"ping_fine", "slot"}})
      query.exec(QString("INSERT INTO %1 SELECT device_id, %2 - %3, first_at - %3, last_at - %3, low, high, pings, "
                         "timeouts FROM %1 WHERE %2 >= %4")
                     .arg(table, slot, QString::number(shiftDays * kDay), QString::number(kFrom - fromDay * kDay)));
    query.exec("COMMIT");
  };
  int64_t held = 1;
  for (; held * 2 <= days; held *= 2) copyBack(held, held - 1);
  if (held < days) copyBack(held, days - held - 1);
}

long long ReadingsAndPings(QSqlQuery& query) {
  query.exec("SELECT (SELECT COUNT(*) FROM reading) + (SELECT COUNT(*) FROM ping)");
  query.next();
  const long long rows = query.value(0).toLongLong();
  query.finish();
  return rows;
}

double MegaBytes(const std::string& file) { return static_cast<double>(std::filesystem::file_size(file)) / 1e6; }

// A history of devices recorded for `days` days (30-second refreshes,
// 1-second pings) up to kFrom + kDay: each device's last day written by the
// store, then copied back in time by the database, doubling.
TStoreSettings GeneratedHistory(const qz::test::ScratchDir& dir, const std::string& name,
                                const std::vector<TDeviceKey>& devices, int64_t days) {
  TStoreSettings settings;
  settings.File = dir.File(name);
  settings.RetentionDays = static_cast<int>(days);
  {
    THistoryStore store(settings);
    store.Open();
    for (const TDeviceKey& device : devices) store.Write(qz::test::DeviceDay(device, kFrom));
  }
  long long rows = 0;
  {
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "generated");
    database.setDatabaseName(QString::fromStdString(settings.File));
    database.open();
    QSqlQuery query(database);
    query.exec("PRAGMA journal_mode=WAL");
    CopiedBack(query, days, [&](const QString& shift, const QString& since) {
      query.exec("INSERT INTO reading SELECT series_id, at - " + shift + ", raw, value, shown FROM reading WHERE at >= " + since);
      query.exec("INSERT INTO ping SELECT device_id, at - " + shift + ", rtt FROM ping WHERE at >= " + since);
      for (const auto& [table, slot] : {std::pair{"reading_hour", "hour"}, std::pair{"reading_fine", "slot"}})
        query.exec(QString("INSERT INTO %1 SELECT series_id, %2 - %3, first_at - %3, last_at - %3, low, high, "
                           "readings FROM %1 WHERE %2 >= %4").arg(table, slot, shift, since));
    });
    rows = ReadingsAndPings(query);
    database.close();
  }
  QSqlDatabase::removeDatabase("generated");
  std::printf("%zu device(s) for %lld days: %lld rows, %.0f MB\n", devices.size(), static_cast<long long>(days), rows,
              MegaBytes(settings.File));
  return settings;
}

// A year of one QZ300 recorded by the version before compact rows (a row
// naming its series by device, kind and object, tables with row ids): how
// long the recorder's thread converts it when the program starts, and the
// file's size before and after; the pages it frees go back to the system a
// few hundred at a time afterwards, between recordings.
void UpgradeOfAYear(const qz::test::ScratchDir& dir) {
  TStoreSettings day;
  day.File = dir.File("upgrade-day.db");
  {
    THistoryStore store(day);
    store.Open();
    store.Write(qz::test::DeviceDay(kStation, kFrom));
  }
  TStoreSettings settings;
  settings.File = dir.File("upgrade.db");
  settings.RetentionDays = 365;
  long long rows = 0;
  {
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "previous");
    database.setDatabaseName(QString::fromStdString(settings.File));
    database.open();
    QSqlQuery query(database);
    query.exec("PRAGMA auto_vacuum = INCREMENTAL");
    query.exec("PRAGMA journal_mode=WAL");
    for (int version = 1; version < kSchemaVersion; ++version)
      for (const std::string& statement : MigrationStep(version, TDialect::SQLite))
        query.exec(QString::fromStdString(statement));
    const QString series = "JOIN day.series s ON s.id = r.series_id";
    for (const QString& statement :
         {QString("UPDATE schema_version SET version = %1").arg(kSchemaVersion - 1), QString("UPDATE rollup_start SET fine_from = 0"),
          "ATTACH DATABASE '" + QString::fromStdString(day.File) + "' AS day", QString("BEGIN"),
          QString("INSERT INTO device SELECT * FROM day.device"),
          QString("INSERT INTO series SELECT device_id, kind, object, caption FROM day.series"),
          "INSERT INTO reading SELECT s.device_id, r.at, s.kind, s.object, r.raw, r.shown, r.value FROM day.reading r " +
              series + " ORDER BY r.at",
          QString("INSERT INTO ping SELECT * FROM day.ping ORDER BY at"),
          "INSERT INTO reading_hour SELECT s.device_id, s.kind, s.object, r.hour, r.first_at, r.last_at, r.low, r.high, "
          "r.readings FROM day.reading_hour r " + series,
          "INSERT INTO reading_fine SELECT s.device_id, s.kind, s.object, r.slot, r.first_at, r.last_at, r.low, r.high, "
          "r.readings FROM day.reading_fine r " + series,
          QString("INSERT INTO ping_hour SELECT * FROM day.ping_hour"), QString("INSERT INTO ping_fine SELECT * FROM day.ping_fine"),
          QString("INSERT INTO write_event (device_id, at, object, written, result, read_back, kind) SELECT device_id, "
                  "at, object, written, result, read_back, kind FROM day.write_event"),
          QString("COMMIT"), QString("DETACH DATABASE day")})
      query.exec(statement);
    CopiedBack(query, 365, [&](const QString& shift, const QString& since) {
      query.exec("INSERT INTO reading SELECT device_id, at - " + shift + ", kind, object, raw, shown, value FROM reading "
                 "WHERE at >= " + since);
      query.exec("INSERT INTO ping SELECT device_id, at - " + shift + ", rtt FROM ping WHERE at >= " + since);
      for (const auto& [table, slot] : {std::pair{"reading_hour", "hour"}, std::pair{"reading_fine", "slot"}})
        query.exec(QString("INSERT INTO %1 SELECT device_id, kind, object, %2 - %3, first_at - %3, last_at - %3, low, "
                           "high, readings FROM %1 WHERE %2 >= %4").arg(table, slot, shift, since));
    });
    rows = ReadingsAndPings(query);
    query.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    database.close();
  }
  QSqlDatabase::removeDatabase("previous");
  const double before = MegaBytes(settings.File);
  THistoryStore store(settings);
  const auto start = std::chrono::steady_clock::now();
  const std::string failure = store.OpenOrStartAgain(kFrom + kDay);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int version = store.SchemaVersion();
  const double converted = MegaBytes(settings.File);
  long steps = 0;
  double longestStepMs = 0;
  for (THistoryStore::TPruned step{0, true}; step.More; ++steps) {
    const auto stepStart = std::chrono::steady_clock::now();
    step = store.PruneSome(kFrom + kDay, THistoryStore::kPruneRowsAtOnce);
    longestStepMs = std::max(longestStepMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stepStart).count());
  }
  std::printf("a year of one QZ300 in the previous schema (%lld rows, %.0f MB): converted to schema %d in %.1f s on "
              "the recorder's thread%s (%.0f MB); %.0f MB after the %ld steps that give the freed pages back (at most "
              "%.0f ms a step)\n",
              rows, before, version, seconds, failure.empty() ? "" : (" (" + failure + ")").c_str(), converted,
              MegaBytes(settings.File), steps, longestStepMs);
}

// What retention was: a DELETE of each table by time, which nothing
// indexes, here with nothing old enough to go (as most hours).
void WholeTableRetention(const TStoreSettings& settings) {
  double ms = 0;
  {
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "whole-table");
    database.setDatabaseName(QString::fromStdString(settings.File));
    database.open();
    QSqlQuery query(database);
    const auto start = std::chrono::steady_clock::now();
    for (const char* table : {"reading", "ping", "write_event"})
      query.exec(QString("DELETE FROM %1 WHERE at < %2").arg(table).arg(kFrom - 400 * kDay));
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    query.finish();
    database.close();
  }
  QSqlDatabase::removeDatabase("whole-table");
  std::printf("  retention: the whole-table DELETE of before takes %.0f ms each hour with nothing to delete\n", ms);
}

// Retention's rounds as the recorder runs them: the oldest day goes, then an
// hour later nothing does.
void RetentionRounds(const TStoreSettings& settings) {
  THistoryStore store(settings);
  store.Open();
  for (const int64_t now : {kFrom + kDay + kDay / 2, kFrom + kDay + kDay / 2 + 3'600'000}) {
    int steps = 0;
    long deleted = 0;
    double longestMs = 0, totalMs = 0;
    for (THistoryStore::TPruned step{0, true}; step.More; ++steps) {
      const auto start = std::chrono::steady_clock::now();
      step = store.PruneSome(now, THistoryStore::kPruneRowsAtOnce);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      longestMs = std::max(longestMs, ms);
      totalMs += ms;
      deleted += step.Rows;
    }
    std::printf("  a retention round now: %ld rows deleted in %d steps, the longest %.1f ms (between steps the "
                "recorder writes), %.0f ms in all\n",
                deleted, steps, longestMs, totalMs);
  }
}

// Runs the window's thread until done holds: how long that took, and the
// longest the thread was away from its events at a time.
struct TWaited {
  double Ms = 0;
  double LongestWaitMs = 0;
};

TWaited RunUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(2);
  QElapsedTimer all, since;
  TWaited waited;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    waited.LongestWaitMs = std::max(waited.LongestWaitMs, static_cast<double>(since.nsecsElapsed()) / 1e6);
    since.restart();
    if (done()) loop.quit();
  });
  all.start();
  since.start();
  tick.start();
  loop.exec();
  waited.Ms = static_cast<double>(all.nsecsElapsed()) / 1e6;
  return waited;
}

// The program started on a history, and View > History right after it:
// when the window answers, its longest wait while the history opens behind
// it, and when the selected device's last day is shown.
void StartAndViewHistory(const qz::test::ScratchDir& dir, const TStoreSettings& settings, const TDeviceKey& device) {
  const std::string folder = dir.File(std::filesystem::path(settings.File).stem().string() + "-program");
  std::filesystem::create_directories(folder);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  qz::test::WriteFileBytes("QZexplorer.ini", qz::test::SettingsFile(device.Address, device.Address));
  qz::test::WriteFileBytes("QZexplorer.conf", "[History]\r\nFile=" + settings.File + "\r\nRetentionDays=" +
                                                  std::to_string(settings.RetentionDays) + "\r\n");
  qz::test::WriteFileBytes(qz::app::kDeviceListFileName,
                           qz::app::FormatDeviceList({{device.Address, device.Name, "", device.Type, ""}}));
  {
    QElapsedTimer clock;
    clock.start();
    qz::app::TfrmMain window;
    window.show();
    RunUntil([] { return true; });
    const double usableMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const TWaited settling = RunUntil([&] { return clock.elapsed() > usableMs + 3000; });
    clock.restart();
    window.findChild<QAction*>("itmHistory")->trigger();
    const double triggerMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const auto* history = window.findChild<qz::app::THistoryWindow*>("frmHistory");
    const TWaited shown = RunUntil([&] { return history && !history->Loading(); });
    std::printf("  the program started on it answers after %.0f ms, waiting at most %.1f ms at a time in its first "
                "3 s; View > History shows the last day after %.0f ms (\"%s\"), waiting at most %.1f ms at a time\n",
                usableMs, settling.LongestWaitMs, triggerMs + shown.Ms,
                history ? history->findChild<QLabel*>("lbHistoryInfo")->text().toUtf8().constData() : "no window",
                std::max(triggerMs, shown.LongestWaitMs));
  }
  std::filesystem::current_path(before);
}

// The history window on a generated history of `days` days: plots of an
// hour to all of it at three widths, a range changed during a load, and the
// export of one day (its readings read a series at a time over the day,
// beside one query of the day's readings, its floor).
void WindowOn(const qz::test::ScratchDir& dir, const TStoreSettings& settings, const TDeviceKey& device, int64_t days) {
  const int64_t end = kFrom + kDay;
  qz::app::THistoryWindow window(settings);
  window.resize(1000, 700);
  window.show();
  window.ShowDevice(device);
  window.SetRange(end - kDay, end);
  const TWaited opened = RunUntil([&] { return !window.Loading(); });
  std::printf("  the history window: a day shown in %.0f ms, the window's thread waiting at most %.1f ms at a time "
              "(target <= 50 ms)\n",
              opened.Ms, opened.LongestWaitMs);
  const QChart* chart = window.findChild<QChartView*>("chHistory")->chart();
  const int besidePlot = window.width() - static_cast<int>(chart->plotArea().width());
  std::vector<std::pair<const char*, int64_t>> ranges;
  for (const auto& range : {std::pair{"an hour", kDay / 24}, std::pair{"a day", kDay}, std::pair{"a week", 7 * kDay},
                            std::pair{"28 days", 28 * kDay}, std::pair{"a year", 364 * kDay}})
    if (range.second <= days * kDay) ranges.push_back(range);
  for (const int width : {600, 1000, 2000}) {
    QElapsedTimer resizing;
    resizing.start();
    window.resize(width + besidePlot, 700);
    const double resizeMs = static_cast<double>(resizing.nsecsElapsed()) / 1e6;
    const TWaited resized = RunUntil([] { return true; });
    std::printf("  plot %d px wide (the resize waits %.1f ms):", width, std::max(resizeMs, resized.LongestWaitMs));
    for (const auto& [name, span] : ranges) {
      window.SetRange(end - span, end);
      const TWaited shown = RunUntil([&] { return !window.Loading(); });
      std::printf(" %s %.0f ms (wait <= %.1f ms);", name, shown.Ms, shown.LongestWaitMs);
    }
    std::printf("\n");
  }
  const auto& [longestName, longest] = ranges.back();
  window.resize(1000 + besidePlot, 700);
  window.SetRange(end - longest, end);
  const TWaited all = RunUntil([&] { return !window.Loading(); });
  window.SetRange(end - longest + 1, end);
  RunUntil([] { return true; });  // the load under way
  window.SetRange(end - kDay / 24, end);
  const TWaited changed = RunUntil([&] { return !window.Loading(); });
  std::printf("  %s's plot alone %.0f ms; an hour chosen while it loads is shown after %.0f ms (wait <= %.1f ms)\n",
              longestName, all.Ms, changed.Ms, changed.LongestWaitMs);

  const int64_t from = kFrom - days / 2 * kDay, to = from + kDay - 1;
  double floorMs = 0;
  {
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "day-query");
    database.setDatabaseName(QString::fromStdString(settings.File));
    database.open();
    QSqlQuery query(database);
    query.setForwardOnly(true);
    const auto start = std::chrono::steady_clock::now();
    query.exec(QString("SELECT r.at, s.kind, s.object, r.raw, r.shown, r.value FROM series s JOIN reading r ON "
                       "r.series_id = s.id WHERE s.device_id = (SELECT id FROM device WHERE address = '%1') AND r.at "
                       ">= %2 AND r.at <= %3")
                   .arg(QString::fromStdString(device.Address)).arg(from).arg(to));
    while (query.next()) {
    }
    floorMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    query.finish();
    database.close();
  }
  QSqlDatabase::removeDatabase("day-query");
  THistoryStore store(settings);
  store.Open();
  const auto start = std::chrono::steady_clock::now();
  const size_t rows = store.Rows(device, from, to).size();
  const double rowsMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  window.SetRange(from, to);
  RunUntil([&] { return !window.Loading(); });
  window.ExportCsv(QString::fromStdString(dir.File("day.csv")));
  const TWaited exported = RunUntil([&] { return !window.Exporting(); });
  std::printf("  export one day (%zu rows): the readings read in %.0f ms (one query of the day's readings, "
              "its floor: %.0f ms); from the window %.0f ms to the written file, the window's thread waiting at most %.1f ms at a "
              "time\n",
              rows, rowsMs, floorMs, exported.Ms, exported.LongestWaitMs);
}

// All the figures of one generated history.
void OnAHistory(const qz::test::ScratchDir& dir, const std::string& name, const std::vector<TDeviceKey>& devices,
                int64_t days) {
  const TStoreSettings settings = GeneratedHistory(dir, name, devices, days);
  WholeTableRetention(settings);
  RetentionRounds(settings);
  StartAndViewHistory(dir, settings, devices.front());
  WindowOn(dir, settings, devices.front(), days);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  // The history window hands its loads back to its thread through these.
  const qz::app::TProcessHooks hooks;
  qz::test::ScratchDir dir("history-bench");
  // Naming parts (record, size, plot, year, upgrade, fleet) runs only those.
  const std::vector<std::pair<std::string, void (*)(const qz::test::ScratchDir&)>> parts{
      {"record", Recording},
      {"size", SizeOfADay},
      {"plot", PlotOfAMillion},
      {"year", [](const qz::test::ScratchDir& scratch) { OnAHistory(scratch, "year.db", {kStation}, 365); }},
      {"upgrade", UpgradeOfAYear},
      {"fleet", [](const qz::test::ScratchDir& scratch) {
         std::vector<TDeviceKey> devices{kStation};
         for (int i = 1; i < 100; ++i)
           devices.push_back({"127.0.1." + std::to_string(i), "Site " + std::to_string(i), "QZ300"});
         OnAHistory(scratch, "fleet.db", devices, 7);
       }}};
  const QStringList named = application.arguments().mid(1);
  for (const auto& [name, run] : parts)
    if (named.isEmpty() || named.contains(QString::fromStdString(name))) run(dir);
  return 0;
}
