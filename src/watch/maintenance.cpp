/*
 * Turns the conf's maintenance sections into windows, answers until when a device is in one, and
 * adds sections for windows started by hand. A section with a fault yields a line in Problems and
 * no window, so the lookup meets just windows whose times or hours could be read. StartMaintenance
 * changes the conf alone: its window counts once MaintenanceFromConf has read that conf again. The
 * lookup takes its moment as an argument and keeps no state.
 */
#include "maintenance.h"

#include <algorithm>

#include "text.h"

namespace qz::app {
namespace {

constexpr const char* kMaintenancePrefix = "Maintenance ";

// "22:00" as minutes of the day.
std::optional<int> MinuteOfDay(const std::string& text) {
  // "22:00" gives 22 * 60 = 1320. "24:00" is no valid QTime and gives none, so a span up to
  // midnight is written as ending at 0:00.
  const QTime time = QTime::fromString(QString::fromStdString(Trimmed(text, " \t")), "H:mm");
  if (!time.isValid()) return std::nullopt;
  return time.hour() * 60 + time.minute();
}

// The first three letters decide, in either case: "Monday" and "MON" both give 1, "mo" gives none.
// The numbers are those of QDate::dayOfWeek, which RecurringEnd compares them with.
std::optional<int> DayNumber(const std::string& day) {
  static const char* const kDays[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  std::string lower = day.substr(0, 3);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (int i = 0; i < 7; ++i)
    if (lower == kDays[i] && day.size() >= 3) return i + 1;
  return std::nullopt;
}

// The end of a recurring window that holds local time now; none when none does.
std::optional<QDateTime> RecurringEnd(const TMaintenanceWindow& window, const QDateTime& now) {
  const QDateTime local = now.toTimeZone(window.Zone);
  // Taking 1 off before the remainder and adding it after keeps the length within 1 to 1440
  // minutes. 22:00-02:00 is (120 - 1320 + 1440 - 1) % 1440 + 1 = 240; equal start and end give
  // 1440, a whole day, where a plain remainder would give 0.
  const int length = (window.EndMinute - window.StartMinute + 24 * 60 - 1) % (24 * 60) + 1;
  // It began today or, crossing midnight, yesterday.
  for (const int daysBack : {0, 1}) {
    const QDate day = local.date().addDays(-daysBack);
    // The weekday tested is the one the window starts on: with Days=fri and 22:00-02:00, Saturday
    // 01:00 is still inside, found with daysBack 1.
    if (!window.Days.empty() &&
        std::find(window.Days.begin(), window.Days.end(), day.dayOfWeek()) == window.Days.end())
      continue;
    const QDateTime start(day, QTime(window.StartMinute / 60, window.StartMinute % 60), window.Zone);
    const QDateTime end = start.addSecs(int64_t{length} * 60);
    // The start belongs to the window and the end does not, as with the windows that have From and
    // To.
    if (local >= start && local < end) return end;
  }
  return std::nullopt;
}

}  // namespace

TMaintenance MaintenanceFromConf(const TConfFile& conf) {
  TMaintenance maintenance;
  maintenance.Tags = TagsFromConf(conf, maintenance.Problems);
  for (const std::string& section : SectionsNamed(conf, kMaintenancePrefix)) {
    const auto value = [&](const char* key) { return Trimmed(conf.Value(section + "/" + key), " \t"); };
    TMaintenanceWindow window;
    window.Name = Trimmed(section.substr(std::string(kMaintenancePrefix).size()), " \t");
    // Faults are gathered rather than stopping at the first, so that one line tells the operator
    // all that was found in the section.
    std::vector<std::string> wrong;
    window.Devices = DevicesNamedIn(conf, section, wrong);
    // The zone must be settled before From and To are read, because their times are built in it.
    window.Zone = QTimeZone::systemTimeZone();
    if (const std::string zone = value("Zone"); !zone.empty()) {
      window.Zone = QTimeZone(QByteArray::fromStdString(zone));
      if (!window.Zone.isValid()) wrong.push_back("Zone=" + zone + " is not a time zone this machine knows");
    }
    const std::string from = value("From"), to = value("To"), hours = value("Hours");
    // Either key alone makes this a window of one time, so a missing partner is reported, and
    // Hours and Days are not looked at.
    if (!from.empty() || !to.empty()) {
      // A time of the window's zone, to the minute or the second.
      const auto when = [&](const std::string& text) {
        // The form with seconds is the one StartMaintenance writes; the shorter one is tried when
        // that does not fit.
        QDateTime parsed = QDateTime::fromString(QString::fromStdString(text), "yyyy-MM-dd H:mm:ss");
        if (!parsed.isValid()) parsed = QDateTime::fromString(QString::fromStdString(text), "yyyy-MM-dd H:mm");
        return parsed.isValid() ? QDateTime(parsed.date(), parsed.time(), window.Zone) : QDateTime();
      };
      window.From = when(from);
      window.To = when(to);
      if (!window.From.isValid() || !window.To.isValid())
        wrong.push_back("From and To must be times such as 2026-12-20 22:00");
      else if (window.To <= window.From)
        wrong.push_back("To=" + to + " is not after From=" + from);
    } else if (!hours.empty()) {
      const size_t dash = hours.find('-');
      const std::optional<int> start = dash == std::string::npos ? std::nullopt : MinuteOfDay(hours.substr(0, dash));
      const std::optional<int> end = dash == std::string::npos ? std::nullopt : MinuteOfDay(hours.substr(dash + 1));
      if (!start || !end) {
        wrong.push_back("Hours=" + hours + " is not a span such as 22:00-02:00");
      } else {
        window.StartMinute = *start;
        window.EndMinute = *end;
      }
      for (const std::string& day : ListItems(value("Days"), ',')) {
        // A day that cannot be read rules out the whole window. Were it just skipped, a list with
        // no readable day would be left empty, which means every day.
        if (const std::optional<int> number = DayNumber(day))
          window.Days.push_back(*number);
        else
          wrong.push_back("Days: \"" + day + "\" is not a weekday (mon ... sun)");
      }
    } else {
      wrong.push_back("it has neither From and To nor Hours");
    }
    if (wrong.empty()) {
      maintenance.Windows.push_back(std::move(window));
      continue;
    }
    maintenance.Problems.push_back("[" + section + "] " + Joined(wrong, "; ") + ": the window is not used");
  }
  return maintenance;
}

void StartMaintenance(TConfFile& conf, const std::vector<std::string>& addresses, const QDateTime& now,
                      const QDateTime& until) {
  const std::string started = std::string(kMaintenancePrefix) + "desk ";
  // The names are collected first and removed after, since removing a section while going through
  // the entries would change what the loop walks over.
  std::vector<std::string> ended;
  for (const auto& entry : conf.Entries())
    if (entry.Section.rfind(started, 0) == 0 && entry.Key == "To" &&
        QDateTime::fromString(QString::fromStdString(entry.Value), "yyyy-MM-dd HH:mm:ss") < now.toLocalTime())
      ended.push_back(entry.Section);
  for (const std::string& section : ended) conf.RemoveSection(section);
  std::string listed;
  for (const std::string& address : addresses) listed += (listed.empty() ? "" : ", ") + address;
  const std::string section = started + now.toLocalTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
  conf.Set(section, "Addresses", listed);
  // Both times are written in local time because the section names no Zone, and it is then read
  // back in the system's.
  conf.Set(section, "From", now.toLocalTime().toString("yyyy-MM-dd HH:mm:ss").toStdString());
  conf.Set(section, "To", until.toLocalTime().toString("yyyy-MM-dd HH:mm:ss").toStdString());
}

std::optional<int64_t> MaintenanceUntil(const TMaintenance& maintenance, const std::string& address,
                                        const std::string& type, int64_t ms) {
  std::optional<int64_t> until;
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
  for (const TMaintenanceWindow& window : maintenance.Windows) {
    if (!window.Devices.Include(maintenance.Tags, address, type)) continue;
    std::optional<QDateTime> end;
    if (window.Once()) {
      if (now >= window.From && now < window.To) end = window.To;
    } else {
      end = RecurringEnd(window, now);
    }
    // Of overlapping windows the latest end wins: ends at 10:00 and 12:00 give 12:00. The type is
    // spelled out for max because Qt's 64-bit integer and int64_t can be different types, which it
    // could not deduce.
    if (end) until = std::max<int64_t>(until.value_or(0), end->toMSecsSinceEpoch());
  }
  return until;
}

}  // namespace qz::app
