#pragma once
// The history store's connection through Qt SQL (an SQLite file, or a
// PostgreSQL server several workstations share), its schema brought up to
// date when it opens, and what a failure means: only an SQLite file that is
// itself damaged is set aside for a new one; one that is busy, locked,
// read-only or on a full disk is left as it is. One connection is used by
// one thread only (a Qt SQL connection belongs to the thread that made it).
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>
#include <string>

#include "history_schema.h"
#include "history_types.h"

namespace qz::history {

struct TStoreSettings {
  TDialect Dialect = TDialect::SQLite;
  std::string File = "QZhistory.db";  // SQLite
  std::string Host = "127.0.0.1";     // PostgreSQL
  int Port = 5432;
  std::string Database;
  std::string User;
  std::string Password;
  int RetentionDays = 90;
  int64_t MaxBytes = 0;  // what the history may take; 0: no bound
};

class TStoreConnection {
 public:
  explicit TStoreConnection(TStoreSettings settings);
  ~TStoreConnection();
  TStoreConnection(const TStoreConnection&) = delete;
  TStoreConnection& operator=(const TStoreConnection&) = delete;

  // Opens the database and brings its schema up to date; for recording,
  // having checked the whole file and that it can be written. Empty, or why
  // it cannot be used.
  std::string Open(bool forRecording);
  // Opens for recording; a damaged SQLite file is kept beside as
  // <file>.damaged-<time> and a new one started. Empty, or the notice.
  std::string OpenOrStartAgain(int64_t now);
  // Sets a damaged file aside and starts a new one: the notice.
  std::string SetAsideAndStartAgain(int64_t now, const std::string& why);
  void Close();
  // Told when the connection closes (what was written through it is no
  // longer known to be there).
  std::function<void()> OnClose;
  bool IsOpen() const { return open_; }
  QSqlDatabase Database() const;
  int SchemaVersion();
  // The key of a device (by address and type), made when create and not
  // there yet (a device recorded under a new name takes it); -1 when there
  // is none or the database failed.
  long long DeviceId(const TDeviceKey& device, bool create);
  // Since when the ten-minute rollups are kept (a history recorded before
  // has none).
  int64_t FineRollupsFrom() const { return fineRollupsFrom_; }

  // A text as the database keeps it.
  QString Text(const std::string& text) const;
  // Takes what a failure says: its text, and whether it is damage or
  // another connection's lock.
  void Fail(const QSqlError& error);
  bool Exec(const QString& statement);
  QString LastError() const { return lastError_; }
  void SetError(const QString& error) { lastError_ = error; }
  // Before a new attempt: no failure said yet.
  void ClearFailure() {
    lastError_.clear();
    damaged_ = false;
  }
  // Whether the last failure says the file itself is damaged: SQLite says it
  // is not a database or a damaged one, its check fails, or it holds no
  // history of this program.
  bool LastFailureIsDamage() const { return damaged_; }
  const TStoreSettings& Settings() const { return settings_; }

 private:
  std::string Connect(bool forRecording);
  bool Migrate();

  TStoreSettings settings_;
  QString connection_;
  bool open_ = false;
  bool damaged_ = false;
  // The last failure was a lock another connection held too long.
  bool lockedByAnother_ = false;
  int64_t fineRollupsFrom_ = 0;
  QString lastError_;
};

}  // namespace qz::history
