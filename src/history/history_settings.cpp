/*
 * Turns the text of the settings keys into the store's settings, or into none when recording is
 * off. HistoryChoice gets the keys, the environment's password and the file reader from its
 * caller; ReadOwnersPasswordFile has the signature that reader needs. A number that cannot be used
 * falls back and recording goes on, while an unknown database, a missing name or an unusable
 * password file leaves Store empty and says why in Problem.
 */
#include "history_settings.h"

#include <filesystem>
#include <fstream>

#include <QCoreApplication>

#include "text.h"

namespace qz::history {
namespace {

// A problem of the settings in the window's language, its parts in place.
std::string Said(const char* source, const std::vector<std::string>& parts) {
  return Formatted(QCoreApplication::translate("History", source).toStdString(), parts);
}

}  // namespace

THistoryChoice HistoryChoice(const std::function<std::string(const std::string& key)>& value,
                             const std::string& passwordFromEnvironment,
                             const std::function<std::optional<std::string>(const std::string& path, std::string& why)>&
                                 readPasswordFile) {
  THistoryChoice choice;
  TStoreSettings settings;
  // An absent key takes the fallback silently; text that is no number or out of range takes it
  // with a Problem. Problem holds one message, so a later one replaces an earlier one.
  const auto number = [&](const std::string& key, int fallback, int low, int high) {
    int32_t parsed = 0;
    const std::string text = value(key);
    if (text.empty()) return fallback;
    if (!ParseInt32(Trimmed(text), parsed) || parsed < low || parsed > high) {
      choice.Problem = Said(QT_TRANSLATE_NOOP("History", "History/%1 must be a number from %2 to %3; %4 is used"),
                            {key, std::to_string(low), std::to_string(high), std::to_string(fallback)});
      return fallback;
    }
    return static_cast<int>(parsed);
  };
  settings.RetentionDays = number("RetentionDays", 90, 1, 36500);
  // Widened to 64 bits before multiplying: the default 10240 comes to 10,737,418,240 octets, more
  // than a 32-bit int holds.
  settings.MaxBytes = static_cast<int64_t>(number("MaxSize", 10240, 0, 1024 * 1024)) * 1024 * 1024;
  const std::string database = Trimmed(value("Database"));
  if (database == "off") return choice;
  if (database.empty() || database == "sqlite") {
    if (const std::string file = Trimmed(value("File")); !file.empty()) settings.File = file;
    choice.Store = settings;
    return choice;
  }
  if (database != "postgresql") {
    choice.Problem = Said(
        QT_TRANSLATE_NOOP("History", "History/Database must be sqlite, postgresql or off, not \"%1\"; recording is off"),
        {database});
    return choice;
  }
  settings.Dialect = TDialect::PostgreSQL;
  if (const std::string host = Trimmed(value("Host")); !host.empty()) settings.Host = host;
  settings.Port = number("Port", 5432, 1, 65535);
  settings.Database = Trimmed(value("Name"));
  settings.User = Trimmed(value("User"));
  if (settings.Database.empty() || settings.User.empty()) {
    choice.Problem = Said(QT_TRANSLATE_NOOP("History", "History/Name and History/User are needed for postgresql; recording is off"), {});
    return choice;
  }
  settings.Password = passwordFromEnvironment;
  // A named file goes before the environment's password, and when it cannot be used recording
  // stays off instead of falling back to that password.
  if (const std::string file = Trimmed(value("PasswordFile")); !file.empty()) {
    std::string why;
    const auto password = readPasswordFile(file, why);
    if (!password) {
      choice.Problem = Said(QT_TRANSLATE_NOOP("History", "History/PasswordFile %1: %2; recording is off"), {file, why});
      return choice;
    }
    settings.Password = *password;
  }
  choice.Store = settings;
  return choice;
}

std::optional<std::string> ReadOwnersPasswordFile(const std::string& path, std::string& why) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::is_regular_file(status)) {
    why = "not a readable file";
    return std::nullopt;
  }
#ifndef _WIN32
  using std::filesystem::perms;
  // A single bit for group or others is enough to refuse: 0640 fails, 0600 passes.
  if ((status.permissions() & (perms::group_all | perms::others_all)) != perms::none) {
    why = "others may read it (chmod 600 it)";
    return std::nullopt;
  }
#endif
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) {
    why = "it is empty";
    return std::nullopt;
  }
  // Drops the carriage return of a Windows line end; other blanks stay, as they may belong to the
  // password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace qz::history
