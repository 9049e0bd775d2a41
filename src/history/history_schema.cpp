#include "history_schema.h"

namespace qz::history {
namespace {

// A rollup table of readings or pings: per series (or device) and slot of
// time, the first and last time, the smallest and largest value, the count.
// A series was its device, kind and object until it had a key of its own.
enum class TSeriesKey { DeviceKindObject, Id };

std::string ReadingRollupTable(const std::string& name, const std::string& slot, const std::string& real,
                               TSeriesKey seriesKey) {
  const bool byId = seriesKey == TSeriesKey::Id;
  const std::string series =
      byId ? "series_id BIGINT NOT NULL" : "device_id BIGINT NOT NULL, kind INTEGER NOT NULL, object TEXT NOT NULL";
  const std::string key = byId ? "series_id" : "device_id, kind, object";
  return "CREATE TABLE " + name + " (" + series + ", " + slot +
         " BIGINT NOT NULL, first_at BIGINT NOT NULL, last_at BIGINT NOT NULL, low " + real +
         " NOT NULL, high " + real + " NOT NULL, readings BIGINT NOT NULL, "
         "PRIMARY KEY (" + key + ", " + slot + "))";
}

std::string PingRollupTable(const std::string& name, const std::string& slot) {
  return "CREATE TABLE " + name + " (device_id BIGINT NOT NULL, " + slot +
         " BIGINT NOT NULL, first_at BIGINT NOT NULL, "
         "last_at BIGINT NOT NULL, low INTEGER, high INTEGER, pings BIGINT NOT NULL, timeouts BIGINT NOT NULL, "
         "PRIMARY KEY (device_id, " + slot + "))";
}

}  // namespace

std::vector<std::string> MigrationStep(int version, TDialect dialect) {
  const bool sqlite = dialect == TDialect::SQLite;
  const std::string id = sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY";
  const std::string real = sqlite ? "REAL" : "DOUBLE PRECISION";
  switch (version) {
    case 1:  // readings, pings and parameter writes
      return {"CREATE TABLE schema_version (version INTEGER NOT NULL)",
              "INSERT INTO schema_version (version) VALUES (0)",
              "CREATE TABLE device (id " + id +
                  ", address TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL, UNIQUE (address, name, type))",
              "CREATE TABLE reading (device_id BIGINT NOT NULL REFERENCES device (id), at BIGINT NOT NULL, "
              "kind INTEGER NOT NULL, object TEXT NOT NULL, raw BIGINT, shown TEXT NOT NULL)",
              "CREATE TABLE ping (device_id BIGINT NOT NULL REFERENCES device (id), at BIGINT NOT NULL, rtt INTEGER)",
              "CREATE TABLE write_event (device_id BIGINT NOT NULL REFERENCES device (id), at BIGINT NOT NULL, "
              "object TEXT NOT NULL, written TEXT NOT NULL, result TEXT NOT NULL, read_back TEXT NOT NULL)"};
    case 2: {
      // Renames beside the writes; a measured value as a number, so that a
      // plot's buckets are made by the database; one device over a time
      // range found by index.
      const std::string numeric = sqlite ? "shown GLOB '[0-9-]*' AND shown NOT GLOB '*[^0-9.,-]*'"
                                         : "shown ~ '^-?[0-9]+([.,][0-9]+)?$'";
      return {"ALTER TABLE write_event ADD COLUMN kind TEXT NOT NULL DEFAULT 'set'",
              std::string("ALTER TABLE reading ADD COLUMN value ") + (sqlite ? "REAL" : "DOUBLE PRECISION"),
              std::string("UPDATE reading SET value = CAST(REPLACE(shown, ',', '.') AS ") +
                  (sqlite ? "REAL" : "DOUBLE PRECISION") + ") WHERE kind = 2 AND " + numeric,
              "CREATE INDEX reading_device_object_at ON reading (device_id, object, at)",
              "CREATE INDEX ping_device_at ON ping (device_id, at)",
              "CREATE INDEX write_event_device_at ON write_event (device_id, at)"};
    }
    case 3: {
      // Per hour and object the first and last time, the smallest and
      // largest value (an LED's severity: 2 alarm, 1 unknown, 0 normal) and
      // the count, kept as the readings come: a plot of a year reads these.
      const std::string hour = "(at / " + std::to_string(kRollupMs) + ") * " + std::to_string(kRollupMs);
      return {ReadingRollupTable("reading_hour", "hour", real, TSeriesKey::DeviceKindObject),
              "INSERT INTO reading_hour SELECT device_id, kind, object, " + hour +
                  ", MIN(at), MAX(at), MIN(m), MAX(m), COUNT(*) FROM (SELECT device_id, kind, object, at, CASE WHEN "
                  "kind = 1 THEN (" + kLedSeveritySql + ") ELSE value END AS m FROM "
                  "reading) r WHERE m IS NOT NULL GROUP BY device_id, kind, object, " + hour,
              PingRollupTable("ping_hour", "hour"),
              "INSERT INTO ping_hour SELECT device_id, " + hour +
                  ", MIN(at), MAX(at), MIN(rtt), MAX(rtt), COUNT(*), SUM(CASE WHEN rtt IS NULL THEN 1 ELSE 0 END) "
                  "FROM ping GROUP BY device_id, " + hour};
    }
    case 4: {
      // A device is its address and type; its name is an attribute (the
      // latest one kept, the renames in write_event). The devices that were
      // told apart by name become one, the oldest row taking them in.
      const std::string moved = "device_id IN (SELECT old_id FROM device_merge WHERE old_id <> new_id)";
      const std::string movedTo = "(SELECT new_id FROM device_merge WHERE old_id = device_id)";
      return {"CREATE TABLE device_merge (old_id BIGINT NOT NULL, new_id BIGINT NOT NULL, latest_name TEXT NOT NULL)",
              "INSERT INTO device_merge SELECT d.id, (SELECT MIN(k.id) FROM device k WHERE k.address = d.address AND "
              "k.type = d.type), (SELECT n.name FROM device n WHERE n.address = d.address AND n.type = d.type ORDER "
              "BY n.id DESC LIMIT 1) FROM device d",
              "UPDATE reading SET device_id = " + movedTo + " WHERE " + moved,
              "UPDATE ping SET device_id = " + movedTo + " WHERE " + moved,
              "UPDATE write_event SET device_id = " + movedTo + " WHERE " + moved,
              ReadingRollupTable("reading_hour_merged", "hour", real, TSeriesKey::DeviceKindObject),
              "INSERT INTO reading_hour_merged SELECT m.new_id, h.kind, h.object, h.hour, MIN(h.first_at), "
              "MAX(h.last_at), MIN(h.low), MAX(h.high), SUM(h.readings) FROM reading_hour h JOIN device_merge m ON "
              "m.old_id = h.device_id GROUP BY m.new_id, h.kind, h.object, h.hour",
              "DROP TABLE reading_hour",
              "ALTER TABLE reading_hour_merged RENAME TO reading_hour",
              PingRollupTable("ping_hour_merged", "hour"),
              "INSERT INTO ping_hour_merged SELECT m.new_id, h.hour, MIN(h.first_at), MAX(h.last_at), MIN(h.low), "
              "MAX(h.high), SUM(h.pings), SUM(h.timeouts) FROM ping_hour h JOIN device_merge m ON m.old_id = "
              "h.device_id GROUP BY m.new_id, h.hour",
              "DROP TABLE ping_hour",
              "ALTER TABLE ping_hour_merged RENAME TO ping_hour",
              "DELETE FROM device WHERE id NOT IN (SELECT new_id FROM device_merge)",
              "UPDATE device SET name = (SELECT latest_name FROM device_merge WHERE old_id = device.id)",
              "CREATE UNIQUE INDEX device_address_type ON device (address, type)",
              "DROP TABLE device_merge"};
    }
    case 5:
      // Series are keyed by the object's OID and named by a caption kept
      // beside them. The series recorded before were keyed by their caption:
      // each is its own name here until the first reading under its OID
      // takes it over (THistoryStore::SeriesOf).
      return {"CREATE TABLE series (device_id BIGINT NOT NULL, kind INTEGER NOT NULL, object TEXT NOT NULL, caption TEXT "
              "NOT NULL, PRIMARY KEY (device_id, kind, object))",
              "INSERT INTO series SELECT DISTINCT device_id, kind, object, object FROM reading_hour"};
    case 6:
      // Retention prunes a series at a time through its index: the series
      // recorded before series were kept without rollups (the up-times) are
      // named too, so that every reading belongs to one.
      return {"INSERT INTO series SELECT DISTINCT device_id, kind, object, object FROM reading r WHERE NOT EXISTS "
              "(SELECT 1 FROM series s WHERE s.device_id = r.device_id AND s.kind = r.kind AND s.object = r.object)"};
    case 7: {
      // Ten-minute rollups, kept from now on: a history recorded before has
      // none, and its plots of columns under an hour read its readings.
      const std::string now = sqlite ? "CAST((julianday('now') - 2440587.5) * 86400000 AS BIGINT)"
                                     : "CAST(EXTRACT(EPOCH FROM now()) * 1000 AS BIGINT)";
      return {ReadingRollupTable("reading_fine", "slot", real, TSeriesKey::DeviceKindObject), PingRollupTable("ping_fine", "slot"),
              "CREATE TABLE rollup_start (fine_from BIGINT NOT NULL)",
              "INSERT INTO rollup_start SELECT CASE WHEN EXISTS (SELECT 1 FROM reading) OR EXISTS (SELECT 1 FROM "
              "ping) THEN " + now + " ELSE 0 END"};
    }
    case 8: {
      // Compact rows: a series is an integer the readings and their rollups
      // are keyed by, with the time, in tables that are their own index (a
      // file of a device-day is half what it was). Two readings of a series
      // at one millisecond are one: the first is kept.
      const std::string compact = sqlite ? " WITHOUT ROWID" : "";
      const std::string keepFirst = " ON CONFLICT DO NOTHING";
      const std::string seriesOf = "JOIN series_keyed s ON s.device_id = r.device_id AND s.kind = r.kind AND s.object = "
                                   "r.object WHERE true";
      std::vector<std::string> step = {
          "CREATE TABLE series_keyed (id " + id +
              ", device_id BIGINT NOT NULL, kind INTEGER NOT NULL, object TEXT NOT NULL, caption TEXT NOT NULL, "
              "UNIQUE (device_id, kind, object))",
          "INSERT INTO series_keyed (device_id, kind, object, caption) SELECT device_id, kind, object, caption FROM "
          "series ORDER BY device_id, kind, object",
          "INSERT INTO series_keyed (device_id, kind, object, caption) SELECT device_id, kind, object, object FROM "
          "(SELECT device_id, kind, object FROM reading UNION SELECT device_id, kind, object FROM reading_hour UNION "
          "SELECT device_id, kind, object FROM reading_fine) r WHERE NOT EXISTS (SELECT 1 FROM series_keyed s WHERE "
          "s.device_id = r.device_id AND s.kind = r.kind AND s.object = r.object)",
          "CREATE TABLE reading_compact (series_id BIGINT NOT NULL, at BIGINT NOT NULL, raw BIGINT, value " + real +
              ", shown TEXT NOT NULL, PRIMARY KEY (series_id, at))" + compact,
          "INSERT INTO reading_compact SELECT s.id, r.at, r.raw, r.value, r.shown FROM reading r " + seriesOf +
              " ORDER BY s.id, r.at" + keepFirst,
          "DROP TABLE reading",
          "ALTER TABLE reading_compact RENAME TO reading",
          "CREATE TABLE ping_compact (device_id BIGINT NOT NULL, at BIGINT NOT NULL, rtt INTEGER, PRIMARY KEY "
          "(device_id, at))" + compact,
          "INSERT INTO ping_compact SELECT device_id, at, rtt FROM ping WHERE true ORDER BY device_id, at" + keepFirst,
          "DROP TABLE ping",
          "ALTER TABLE ping_compact RENAME TO ping"};
      for (const auto& [table, slot] : {std::pair{"reading_hour", "hour"}, std::pair{"reading_fine", "slot"}}) {
        const std::string name = table;
        step.push_back(ReadingRollupTable(name + "_compact", slot, real, TSeriesKey::Id) + compact);
        step.push_back("INSERT INTO " + name + "_compact SELECT s.id, r." + slot +
                       ", r.first_at, r.last_at, r.low, r.high, r.readings FROM " + name + " r " + seriesOf);
        step.push_back("DROP TABLE " + name);
        step.push_back("ALTER TABLE " + name + "_compact RENAME TO " + name);
      }
      step.push_back("DROP TABLE series");
      step.push_back("ALTER TABLE series_keyed RENAME TO series");
      return step;
    }
    case 9:
      // The events list, kept over restarts and pruned by age as the readings are.
      return {"CREATE TABLE event_line (first_at BIGINT NOT NULL, at BIGINT NOT NULL, device TEXT NOT NULL, text TEXT "
              "NOT NULL, problem INTEGER NOT NULL, repeats INTEGER NOT NULL)",
              "CREATE INDEX event_line_at ON event_line (at)",
              "CREATE INDEX event_line_first ON event_line (first_at)"};
    default:
      return {};
  }
}

}  // namespace qz::history
