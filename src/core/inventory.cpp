/*
 * Polls a list of devices and writes what they answered as CSV, tab-separated text or JSON.
 * PollDevices builds one query per device, has the poller ask them together and files the answers
 * by record; InventoryRowOf turns each result into a row, and the three writers share the column
 * order of kColumns. Answers are matched to objects purely by place, so the lists made by
 * FleetOids and InventoryOids and the code that reads them back have to change together. Polled
 * devices point to types held by TFleetTypes, which must therefore outlive them.
 */
#include "inventory.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iterator>

#include "csv_text.h"
#include "description_file.h"
#include "settings_file.h"
#include "device_model.h"
#include "sys_descr.h"
#include "text.h"
#include "text_file.h"

namespace qz::app {
namespace {

// Cells fills its texts in this same order, and InventoryJson picks out columns 8, 9 and 10 by
// number, so a column added or moved here has to be followed in both.
constexpr const char* kColumns[] = {"address",  "name",           "location",  "contact", "type",  "firmware",
                                    "serial",   "sysdescr",       "uptime_seconds", "last_seen", "alarms", "state"};

// The texts of a row in the order of kColumns; numbers and times in their
// machine forms, what is unknown empty.
std::vector<std::string> Cells(const TInventoryRow& row) {
  // No alarms and alarms not known both give an empty cell here; only the JSON tells them apart,
  // from the row itself.
  std::string alarms;
  if (row.Alarms)
    for (const std::string& alarm : *row.Alarms) alarms += (alarms.empty() ? "" : "; ") + alarm;
  return {row.Address,
          row.Name,
          row.Location,
          row.Contact,
          row.Type,
          row.Firmware,
          row.Serial,
          row.SysDescr,
          row.UptimeSeconds ? std::to_string(*row.UptimeSeconds) : "",
          row.LastSeenMs ? UtcTimestamp(*row.LastSeenMs) : "",
          alarms,
          row.State};
}

// The object of the type's serial number or firmware record, when its file has one.
std::optional<std::string> RecordOid(const TFleetType& type, RecordKind kind) {
  for (const DescriptionRecord& record : type.Description.Records)
    if (record.Kind == kind && !record.OID.empty()) return record.OID;
  return std::nullopt;
}

}  // namespace

// The fleet's objects come first, so PollDevices reads them the same way with or without the
// identity. With 5 of them, sysDescr is at place 5, sysContact at 6, sysUpTime at 7 and the serial
// number at 8; the firmware is at 9, or at 8 when the type has no serial record.
std::vector<std::string> InventoryOids(const TFleetType& type) {
  std::vector<std::string> oids = FleetOids(type);
  for (const char* oid : {kSysDescrOid, kSysContactOid, kSysUpTimeOid}) oids.push_back(oid);
  for (const RecordKind kind : {RecordKind::SerialNumber, RecordKind::Version})
    if (const auto oid = RecordOid(type, kind)) oids.push_back(*oid);
  return oids;
}

// The row starts from what the device list already knows, and a device that did not answer keeps
// just that and its state. Its time, uptime and alarms stay unset, which the JSON writes as null.
TInventoryRow InventoryRowOf(const DeviceRow& device, const TPolledDevice& polled, int64_t answeredMs,
                             TCodePage codePage, const TValueLimits& limits) {
  TInventoryRow row;
  row.Address = device.Address;
  row.Name = DecodeDeviceText(device.SysName, codePage);
  row.Location = DecodeDeviceText(device.SysLocation, codePage);
  row.Type = device.DeviceType;
  row.SysDescr = DecodeDeviceText(device.LanInterface, codePage);
  const TFleetObservation seen = ObservePolled(polled, limits, '.');
  row.State = seen.StateWords();
  if (!polled.Answer.Answered) return row;
  row.LastSeenMs = answeredMs;
  // InventoryOids' further objects follow the fleet's.
  const size_t further = FleetOids(*polled.Type).size();
  // An object without an answer, or past the end of the values, reads as empty text, so the fields
  // below need no checks of their own.
  const auto text = [&](size_t place) {
    const auto& values = polled.Answer.Values;
    return further + place < values.size() && values[further + place]
               ? DecodeDeviceText(*values[further + place], codePage)
               : "";
  };
  // An empty answer must not wipe out the text taken from the device list.
  if (const std::string sysDescr = text(0); !sysDescr.empty()) row.SysDescr = sysDescr;
  row.Contact = text(1);
  const std::string ticks = text(2);
  uint32_t hundredths = 0;
  // The whole text has to be one number that fits 32 bits; anything else leaves the uptime unset.
  // sysUpTime counts hundredths of a second, so "360050" gives 3600 seconds.
  if (const auto [end, error] = std::from_chars(ticks.data(), ticks.data() + ticks.size(), hundredths);
      !ticks.empty() && error == std::errc{} && end == ticks.data() + ticks.size())
    row.UptimeSeconds = hundredths / 100;
  size_t next = 3;
  // The place moves on only when the type has a serial record, by the same RecordOid test that put
  // the object into the request.
  if (RecordOid(*polled.Type, RecordKind::SerialNumber)) row.Serial = text(next++);
  if (RecordOid(*polled.Type, RecordKind::Version)) row.Firmware = text(next);

  // Set even when no LED is on, so that an empty list means no alarms and an unset one means the
  // device did not answer.
  row.Alarms = seen.LitLeds;
  for (const TLimitBreach& breach : seen.OutOfLimits) row.Alarms->push_back(breach.Caption);
  return row;
}

// The result is kept also when no file could be read, so a type's file is tried once in the
// lifetime of this object. PollDevices holds on to the address of what is returned while it asks
// for further types, so entries must stay where they are as others are added.
const TFleetType& TFleetTypes::Of(const std::string& deviceType) {
  auto type = types_.find(deviceType);
  if (type != types_.end()) return type->second;
  TFleetType loaded = FleetType(deviceType, nullptr, "");
  // The type becomes part of a file path, so it has to pass this check before the path is made. A
  // type that fails it is treated as having no description.
  if (IsSafeDeviceType(deviceType))
    if (const TFileRead file = ReadFile(DescriptionFilePath(deviceType)); file.Error.empty()) {
      const DeviceDescription description = ParseDeviceDescription(file.Bytes);
      loaded = FleetType(deviceType, &description, conf_.Value(FleetValuesKey(deviceType)));
    }
  return types_.emplace(deviceType, std::move(loaded)).first->second;
}

std::vector<TPolledDevice> PollDevices(const std::vector<DeviceRow>& devices, const TDeviceCommunities& communities,
                                       TFleetTypes& types, TFleetPoller& poller, bool identity,
                                       const std::atomic<bool>& stop) {
  std::vector<TFleetQuery> queries;
  std::vector<TPolledDevice> polled(devices.size());
  for (size_t i = 0; i < devices.size(); ++i) {
    polled[i].Type = &types.Of(devices[i].DeviceType);
    const std::string& address = devices[i].Address;
    const auto credentials = communities.Credentials.find(address);
    // A device that may not be asked is asked nothing and stays unanswered.
    const bool asked = !communities.Unasked.count(address) && !communities.Refused.count(address);
    // A device that is not asked still gets a query, with no objects, so that queries, answers and
    // devices share one index.
    queries.push_back({AddressValue(address),
                       !asked     ? std::vector<std::string>()
                       : identity ? InventoryOids(*polled[i].Type)
                                  : FleetOids(*polled[i].Type),
                       communities.Of(address),
                       credentials == communities.Credentials.end() ? nullptr : credentials->second});
  }
  const std::vector<TFleetAnswer> answers = poller.Poll(queries, stop);
  for (size_t i = 0; i < answers.size() && i < polled.size(); ++i) {
    const TFleetType& type = *polled[i].Type;
    polled[i].Answer = answers[i];
    polled[i].Answer.NotAsked = communities.Unasked.count(devices[i].Address) > 0;
    // A reason known before the poll replaces the poller's; without one, what the poller reported
    // stays.
    if (const auto refused = communities.Refused.find(devices[i].Address); refused != communities.Refused.end())
      polled[i].Answer.Refused = refused->second;
    // One reading per record, asked or not, because Observe looks readings up by record index.
    // With Asked {2, 5} the second value goes to Readings[5]; the identity values behind the asked
    // ones are not touched here.
    polled[i].Readings.resize(type.Description.Records.size());
    for (size_t asked = 0; asked < type.Asked.size() && asked < answers[i].Values.size(); ++asked) {
      const auto& value = answers[i].Values[asked];
      polled[i].Readings[type.Asked[asked]] =
          ObjectReadingOf(type.Description.Records[type.Asked[asked]], value.has_value(), value.value_or(""));
    }
  }
  return polled;
}

TFleetObservation ObservePolled(const TPolledDevice& polled, const TValueLimits& limits, char decimalSeparator) {
  TFleetObservation seen = Observe(*polled.Type, polled.Readings, polled.Answer.Answered, limits, decimalSeparator);
  seen.Refused = polled.Answer.Refused;
  seen.NotAsked = polled.Answer.NotAsked;
  return seen;
}

std::vector<TInventoryRow> ReadInventory(const std::vector<DeviceRow>& devices, const TDeviceCommunities& communities,
                                         const TConfFile& conf, TFleetPoller& poller, const std::atomic<bool>& stop) {
  // Has to live until the rows are made, since the polled devices point into it.
  TFleetTypes types(conf);
  const std::vector<TPolledDevice> polled = PollDevices(devices, communities, types, poller, true, stop);
  // Taken once after the poll, so the rows of one inventory carry the same time.
  const int64_t answeredMs = static_cast<int64_t>(std::time(nullptr)) * 1000;
  const TCodePage codePage = CodePageOf(conf);
  const TValueLimits limits = LimitsFromConf(conf);
  std::vector<TInventoryRow> rows;
  for (size_t i = 0; i < devices.size() && i < polled.size(); ++i)
    rows.push_back(InventoryRowOf(devices[i], polled[i], answeredMs, codePage, limits));
  return rows;
}

namespace {

// The header row and a row per device, each cell made a field by `field`.
std::string Delimited(const std::vector<TInventoryRow>& rows, char separator, const char* lineEnd,
                      const std::function<std::string(const std::string&)>& field) {
  // The header goes through the same field function as the data, and the last line gets its line
  // end too.
  const auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (size_t i = 0; i < cells.size(); ++i) text += (i == 0 ? "" : std::string(1, separator)) + field(cells[i]);
    return text + lineEnd;
  };
  std::string text = line(std::vector<std::string>(std::begin(kColumns), std::end(kColumns)));
  for (const TInventoryRow& row : rows) text += line(Cells(row));
  return text;
}

}  // namespace

std::string InventoryCsv(const std::vector<TInventoryRow>& rows) {
  // The guard works on the plain cell and CsvField on its result, so the field is formed from the
  // text as finally written.
  return Delimited(rows, ',', "\r\n", [](const std::string& cell) { return CsvField(GuardedCell(cell)); });
}

std::string InventoryTable(const std::vector<TInventoryRow>& rows) {
  return Delimited(rows, '\t', "\n", [](const std::string& cell) {
    std::string field = GuardedCell(cell);
    // This form has no quoting, so a tab or line break inside a cell would split it; each becomes
    // a space.
    for (char& c : field)
      if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return field;
  });
}

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
      default:
        // Compared as unsigned, since bytes from 0x80 up may be negative as char and would be
        // taken for control characters. They pass through unchanged, so the text has to be UTF-8
        // already for the JSON to be valid.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          json += escaped;
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

std::string InventoryJson(const std::vector<TInventoryRow>& rows) {
  std::string json = "[";
  for (const TInventoryRow& row : rows) {
    const std::vector<std::string> cells = Cells(row);
    // A length of 1 means only the opening bracket has been written, so this is the first row and
    // needs no comma.
    json += json.size() == 1 ? "\n  {" : ",\n  {";
    for (size_t column = 0; column < cells.size(); ++column) {
      json += (column == 0 ? "" : ", ") + JsonString(kColumns[column]) + ": ";
      // The uptime is written as a bare number, and an empty cell would break the JSON there,
      // hence null. Other unknown texts remain empty strings.
      if (column == 8) {
        json += row.UptimeSeconds ? cells[column] : "null";
      } else if (column == 9) {
        json += row.LastSeenMs ? JsonString(cells[column]) : "null";
      } else if (column == 10) {
        if (!row.Alarms) {
          json += "null";
        } else {
          std::string list;
          for (const std::string& alarm : *row.Alarms) list += (list.empty() ? "" : ", ") + JsonString(alarm);
          json += "[" + list + "]";
        }
      } else {
        json += JsonString(cells[column]);
      }
    }
    json += "}";
  }
  return json + (rows.empty() ? "]\n" : "\n]\n");
}

std::tm UtcTime(int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
#ifdef _WIN32
  // The two platforms take the arguments in opposite order. Both forms fill the caller's
  // structure, unlike gmtime, whose shared result another thread could overwrite.
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  return utc;
}

// Milliseconds are dropped: 1500 gives 1970-01-01T00:00:01Z. The text has 20 characters for a
// four-digit year, well within the buffer.
std::string UtcTimestamp(int64_t ms) {
  const std::tm utc = UtcTime(ms);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace qz::app
