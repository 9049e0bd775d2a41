#pragma once
// The history database's schema, one migration step per version, for SQLite
// and PostgreSQL alike.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::history {

enum class TDialect { SQLite, PostgreSQL };

inline constexpr int kSchemaVersion = 9;
// The version whose rows are keyed by series and time in tables that are
// their own index.
inline constexpr int kCompactRowsVersion = 8;

// The hours of the rollup tables, in milliseconds.
inline constexpr int64_t kRollupMs = 3'600'000;
// The ten minutes of the finer rollup tables, which a plot whose columns are
// shorter than an hour reads.
inline constexpr int64_t kFineRollupMs = 600'000;

// A table pair of rollups: per series (and per device for the pings) and
// slot of Ms, what a plot's columns need; the hourly first.
struct TRollupTables {
  const char* Readings;
  const char* Pings;
  const char* Slot;
  int64_t Ms;
};
inline constexpr TRollupTables kRollupTables[] = {{"reading_hour", "ping_hour", "hour", kRollupMs},
                                                  {"reading_fine", "ping_fine", "slot", kFineRollupMs}};

// An LED's severity, so that the worst state of a time is the largest:
// alarm (raw 1) 2, unknown (no answer, or anything else) 1, normal (raw 0) 0.
inline constexpr const char* kLedSeveritySql = "CASE raw WHEN 1 THEN 2 WHEN 0 THEN 0 ELSE 1 END";
inline int LedSeverity(std::optional<int64_t> raw) { return !raw ? 1 : *raw == 1 ? 2 : *raw == 0 ? 0 : 1; }

// The scalar functions of two arguments that SQLite and PostgreSQL spell
// apart: the smaller and the larger of them.
inline const char* SmallerOfSql(TDialect dialect) { return dialect == TDialect::SQLite ? "MIN" : "LEAST"; }
inline const char* LargerOfSql(TDialect dialect) { return dialect == TDialect::SQLite ? "MAX" : "GREATEST"; }

// The statements that take a database from version - 1 to version.
std::vector<std::string> MigrationStep(int version, TDialect dialect);

}  // namespace qz::history
