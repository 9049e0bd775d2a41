#include "history_retention.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace qz::history {
namespace {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

}  // namespace

THistoryRetention::TPruned THistoryRetention::PruneSome(int64_t now, long mostRows) {
  TPruned pruned;
  if (!db_.IsOpen()) return pruned;
  QSqlDatabase database = db_.Database();
  if (!pruning_) {
    TPruneRound round;
    round.Before = now - db_.Settings().RetentionDays * kDayMs;
    for (const auto& [table, of] : {std::pair{"series", TPruneTarget::Series}, std::pair{"device", TPruneTarget::Device}}) {
      QSqlQuery ids(database);
      if (ids.exec(QString("SELECT id FROM %1").arg(table)))
        while (ids.next()) round.Targets.push_back({of, ids.value(0).toLongLong()});
    }
    round.Targets.push_back({TPruneTarget::EventLines, 0});
    round.ValuesBefore = round.WritesBefore = round.Before;
    // Readings and pings first; writes and event lines too when the last
    // round for size, which cut readings and pings, freed less than half of
    // what it was to free: then they are not the bulk.
    const int64_t used = db_.Settings().MaxBytes > 0 ? UsedBytes() : 0;
    const bool writesToo = lastRoundCutForSize_ && 2 * (sizeRound_.UsedBefore - used) < sizeRound_.ToFree;
    const int64_t cut = SizeCut(now, used, writesToo, round.Targets);
    lastRoundCutForSize_ = cut > round.Before;
    sizeRound_ = {used, used - db_.Settings().MaxBytes * 9 / 10};
    if (lastRoundCutForSize_) {
      round.ValuesBefore = cut;
      if (writesToo) round.WritesBefore = cut;
      pruned.CutForSizeBefore = cut;
      pruned.CutWritesForSize = writesToo;
    }
    pruning_ = std::move(round);
  }
  const auto run = [&](const QString& statement, const QVariantList& values) {
    QSqlQuery query(database);
    query.prepare(statement);
    for (const QVariant& value : values) query.addBindValue(value);
    return query.exec() ? std::optional<QSqlQuery>(std::move(query)) : std::nullopt;
  };
  const auto remove = [&](const QString& statement, const QVariantList& values) {
    const auto removed = run(statement, values);
    return removed ? static_cast<long>(std::max(0, removed->numRowsAffected())) : 0L;
  };
  TPruneRound& round = *pruning_;
  if (round.Next == round.Targets.size()) {
    const long long free = FreePagesToGiveBack();
    GiveBackSomePages();
    // A file that gives back nothing more (busy, read-only) ends the round.
    const long long left = FreePagesToGiveBack();
    pruned.More = left > 0 && left < free;
    if (!pruned.More) pruning_.reset();
    return pruned;
  }
  for (; round.Next < round.Targets.size(); ++round.Next) {
    const TPruneTarget& target = round.Targets[round.Next];
    // Raw rows first, the oldest a bounded number at a time (up to the
    // time of the last one wanted, found through the index over the key and
    // time); a target is done when no more than asked for are left.
    const QVariant id = target.Id;
    // key: the column the target's id is in; empty for a table that is one target.
    const auto batches = [&](const QString& table, const QString& key, qlonglong before) {
      const QString ofTarget = key.isEmpty() ? QString() : key + " = ? AND ";
      const QVariantList targetId = key.isEmpty() ? QVariantList{} : QVariantList{id};
      for (;;) {
        const long wanted = mostRows - pruned.Rows;
        if (wanted <= 0) return false;
        auto last = run(QString("SELECT at FROM %1 WHERE %2at < ? ORDER BY at LIMIT 1 OFFSET ?").arg(table, ofTarget),
                        targetId + QVariantList{before, static_cast<qlonglong>(wanted - 1)});
        const bool more = last && last->next();
        const QVariant upTo = more ? last->value(0) : QVariant(before - 1);
        pruned.Rows += remove(QString("DELETE FROM %1 WHERE %2at <= ?").arg(table, ofTarget), targetId + QVariantList{upTo});
        if (!more) return true;
      }
    };
    if (target.Of == TPruneTarget::EventLines) {
      if (!batches("event_line", {}, round.WritesBefore)) break;
    } else if (target.Of == TPruneTarget::Series) {
      if (!batches("reading", "series_id", round.ValuesBefore)) break;
      // The slots wholly past the retention go with their readings (those
      // of readings cut for size stay: the overview of that time).
      for (const TRollupTables& rollup : kRollupTables)
        remove(QString("DELETE FROM %1 WHERE series_id = ? AND %2 < ? AND last_at < ?").arg(rollup.Readings, rollup.Slot),
               {id, round.Before, round.Before});
    } else {
      if (!batches("ping", "device_id", round.ValuesBefore) || !batches("write_event", "device_id", round.WritesBefore))
        break;
      for (const TRollupTables& rollup : kRollupTables)
        remove(QString("DELETE FROM %1 WHERE device_id = ? AND %2 < ? AND last_at < ?").arg(rollup.Pings, rollup.Slot),
               {id, round.Before, round.Before});
    }
  }
  // What the round deleted (or a conversion left free), the file gives back
  // in the steps after.
  pruned.More = round.Next < round.Targets.size() || FreePagesToGiveBack() > 0;
  if (!pruned.More) pruning_.reset();
  return pruned;
}

long long THistoryRetention::FreePagesToGiveBack() {
  if (db_.Settings().Dialect != TDialect::SQLite) return 0;  // the server's own vacuum reuses them
  QSqlQuery query(db_.Database());
  // A file made without incremental vacuum keeps its free pages for new rows.
  if (!query.exec("PRAGMA auto_vacuum") || !query.next() || query.value(0).toInt() != 2) return 0;
  if (!query.exec("PRAGMA freelist_count") || !query.next()) return 0;
  return query.value(0).toLongLong();
}

void THistoryRetention::GiveBackSomePages() {
  QSqlDatabase database = db_.Database();
  QSqlQuery query(database);
  // The pragma gives back one page at each row it yields, and Qt SQL takes
  // one row of a statement that names no columns: a page a statement, many
  // in one transaction.
  if (!database.transaction()) return;
  for (int i = 0; i < kPagesGivenBackAtOnce && query.exec("PRAGMA incremental_vacuum"); ++i) {
  }
  query.finish();
  if (!database.commit()) database.rollback();
}

int64_t THistoryRetention::UsedBytes() {
  // A server's tables keep their size after a delete until it vacuums them
  // in full: what they hold is the server's administration to bound.
  if (db_.Settings().Dialect != TDialect::SQLite) return 0;
  QSqlQuery query(db_.Database());
  int64_t numbers[3] = {};
  const char* const pragmas[] = {"PRAGMA page_count", "PRAGMA freelist_count", "PRAGMA page_size"};
  for (int i = 0; i < 3; ++i) {
    if (!query.exec(pragmas[i]) || !query.next()) return 0;
    numbers[i] = query.value(0).toLongLong();
  }
  return (numbers[0] - numbers[1]) * numbers[2];
}

int64_t THistoryRetention::SizeCut(int64_t now, int64_t used, bool writesToo, const std::vector<TPruneTarget>& targets) {
  if (db_.Settings().MaxBytes <= 0 || used <= db_.Settings().MaxBytes) return 0;
  // The oldest row, each found through the index over its key and time.
  int64_t oldest = now;
  QSqlQuery first(db_.Database());
  const auto consider = [&](const QString& statement, const QVariantList& values) {
    first.prepare(statement);
    for (const QVariant& value : values) first.addBindValue(value);
    if (first.exec() && first.next() && !first.value(0).isNull()) oldest = std::min<int64_t>(oldest, first.value(0).toLongLong());
  };
  for (const TPruneTarget& target : targets) {
    if (target.Of == TPruneTarget::Series) consider("SELECT MIN(at) FROM reading WHERE series_id = ?", {target.Id});
    if (target.Of == TPruneTarget::Device) {
      consider("SELECT MIN(at) FROM ping WHERE device_id = ?", {target.Id});
      if (writesToo) consider("SELECT MIN(at) FROM write_event WHERE device_id = ?", {target.Id});
    }
  }
  if (writesToo) consider("SELECT MIN(at) FROM event_line", {});
  // The rows taken as spread evenly over their time: the oldest share goes.
  const double keep = 0.9 * static_cast<double>(db_.Settings().MaxBytes) / static_cast<double>(used);
  return oldest + static_cast<int64_t>(static_cast<double>(now - oldest) * (1.0 - keep)) + 1;
}

long THistoryRetention::Prune(int64_t now) {
  long deleted = 0;
  for (;;) {
    const TPruned step = PruneSome(now, kPruneRowsAtOnce);
    deleted += step.Rows;
    if (!step.More) return deleted;
  }
}

}  // namespace qz::history
