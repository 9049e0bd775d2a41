#include "store_connection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qz::history {
namespace {

// The history file is the operator's alone, as the settings and lists are
// (what others could read of it: every reading of every device). A new file
// is made so before SQLite opens it (its -wal and -shm files take its mode);
// one that others may read is made so once, and the notice says it (empty
// when there is nothing to say).
std::string KeepToOwner(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return {};
#else
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) {
    if (const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); made >= 0)
      ::close(made);
    return {};
  }
  constexpr fs::perms kOthers = fs::perms::group_all | fs::perms::others_all;
  if (error || !fs::is_regular_file(status) || (status.permissions() & kOthers) == fs::perms::none) return {};
  for (const char* companion : {"", "-wal", "-shm", "-journal"})
    fs::permissions(path + companion, kOthers, fs::perm_options::remove, error);
  return QCoreApplication::translate("History", "History: others could read %1; from now on only its owner can")
      .arg(QString::fromStdString(path))
      .toStdString();
#endif
}

constexpr int kStatementTimeoutMs = 20000;
constexpr int kLockTimeoutMs = 5000;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;
constexpr int kSqliteBusy = 5;
constexpr char kPostgresLockNotAvailable[] = "55P03";

}  // namespace

TStoreConnection::TStoreConnection(TStoreSettings settings) : settings_(std::move(settings)) {
  static std::atomic<int> next{0};
  connection_ = QString("qz-history-%1").arg(next++);
}

TStoreConnection::~TStoreConnection() { Close(); }

QString TStoreConnection::Text(const std::string& text) const {
  QString converted = QString::fromStdString(text);
  // PostgreSQL's text holds no NUL (its driver would cut the statement
  // there and lose the whole batch): a device's NUL is kept as the symbol
  // for it.
  if (settings_.Dialect == TDialect::PostgreSQL) converted.replace(QChar(0), QChar(0x2400));
  return converted;
}

void TStoreConnection::Close() {
  if (!QSqlDatabase::contains(connection_)) return;
  {
    QSqlDatabase database = QSqlDatabase::database(connection_, false);
    database.close();
  }
  QSqlDatabase::removeDatabase(connection_);
  open_ = false;
  if (OnClose) OnClose();
}

void TStoreConnection::Fail(const QSqlError& error) {
  lastError_ = error.text();
  // SQLite's own word that the file is not a database, or a damaged one
  // (SQLITE_NOTADB, SQLITE_CORRUPT, extended codes included); busy,
  // locked, read-only, full and the rest pass.
  const int code = error.nativeErrorCode().toInt() & 0xFF;
  damaged_ = damaged_ || (settings_.Dialect == TDialect::SQLite && (code == kSqliteCorrupt || code == kSqliteNotADatabase));
  lockedByAnother_ = settings_.Dialect == TDialect::SQLite ? code == kSqliteBusy
                                                           : error.nativeErrorCode() == kPostgresLockNotAvailable;
}

bool TStoreConnection::Exec(const QString& statement) {
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  if (query.exec(statement)) return true;
  Fail(query.lastError());
  return false;
}

std::string TStoreConnection::Open(bool forRecording) {
  Close();
  damaged_ = false;
  const std::string why = Connect(forRecording);
  if (!why.empty()) Close();
  return why;
}

std::string TStoreConnection::Connect(bool forRecording) {
  const bool sqlite = settings_.Dialect == TDialect::SQLite;
  QSqlDatabase database = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", connection_);
  if (sqlite) {
    database.setDatabaseName(Text(settings_.File));
    // A file another program holds locked gets two seconds, not forever.
    database.setConnectOptions("QSQLITE_BUSY_TIMEOUT=2000");
  } else {
    database.setHostName(Text(settings_.Host));
    database.setPort(settings_.Port);
    database.setDatabaseName(Text(settings_.Database));
    database.setUserName(Text(settings_.User));
    database.setPassword(Text(settings_.Password));
    // No statement waits for ever on a lock or a slow server, and a
    // connection whose server has gone is noticed.
    database.setConnectOptions(QString("connect_timeout=5;options='-c statement_timeout=%1 -c lock_timeout=%2';"
                                       "keepalives_idle=10;keepalives_interval=5;keepalives_count=3")
                                   .arg(kStatementTimeoutMs)
                                   .arg(kLockTimeoutMs));
  }
  if (!database.open()) {
    Fail(database.lastError());
    return lastError_.toStdString();
  }
  open_ = true;
  // A file that is not a database, or a damaged one, fails its check (which
  // reads the whole file: only the recorder makes it, once).
  if (sqlite && forRecording) {
    QSqlQuery check(database);
    if (!check.exec("PRAGMA quick_check")) {
      Fail(check.lastError());
      return lastError_.toStdString();
    }
    if (!check.next() || check.value(0).toString() != "ok") {
      lastError_ = check.value(0).toString();
      damaged_ = true;
      return lastError_.toStdString();
    }
    check.finish();
    // Readers (the history window, another program) never block the
    // recorder, nor it them.
    if (!Exec("PRAGMA journal_mode=WAL")) return lastError_.toStdString();
  }
  // A file that cannot be written (read-only, locked by another program)
  // fails its first write here, not at the first recording.
  if (!Migrate() || (sqlite && forRecording && !Exec("UPDATE schema_version SET version = version")))
    return lastError_.toStdString();
  QSqlQuery start(database);
  if (!start.exec("SELECT fine_from FROM rollup_start") || !start.next()) {
    Fail(start.lastError());
    return lastError_.toStdString();
  }
  fineRollupsFrom_ = start.value(0).toLongLong();
  return {};
}

std::string TStoreConnection::OpenOrStartAgain(int64_t now) {
  const std::string kept = settings_.Dialect == TDialect::SQLite ? KeepToOwner(settings_.File) : std::string();
  const std::string why = Open(true);
  if (why.empty()) return kept;
  if (!damaged_ || settings_.Dialect != TDialect::SQLite || !QFile::exists(Text(settings_.File)))
    return QCoreApplication::translate("History", "History paused: %1").arg(QString::fromStdString(why)).toStdString();
  return SetAsideAndStartAgain(now, why);
}

std::string TStoreConnection::SetAsideAndStartAgain(int64_t now, const std::string& why) {
  Close();
  const QString kept = Text(settings_.File) + ".damaged-" +
                       QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).toString("yyyyMMdd-HHmmss");
  if (!QFile::rename(Text(settings_.File), kept))
    return QCoreApplication::translate("History", "History paused: %1 cannot be used (%2) nor set aside")
        .arg(Text(settings_.File), QString::fromStdString(why))
        .toStdString();
  // The journal and WAL files belong to the file set aside.
  for (const char* companion : {"-journal", "-wal", "-shm"})
    QFile::rename(Text(settings_.File) + companion, kept + companion);
  KeepToOwner(settings_.File);
  if (const std::string again = Open(true); !again.empty())
    return QCoreApplication::translate("History", "History paused: %1 cannot be used (%2), nor a new one (%3)")
        .arg(Text(settings_.File), QString::fromStdString(why), QString::fromStdString(again))
        .toStdString();
  return QCoreApplication::translate("History", "History: %1 could not be used (%2); kept as %3, recording into a new file")
      .arg(Text(settings_.File), QString::fromStdString(why), kept)
      .toStdString();
}

int TStoreConnection::SchemaVersion() {
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  if (!query.exec("SELECT version FROM schema_version") || !query.next()) return 0;
  return query.value(0).toInt();
}

bool TStoreConnection::Migrate() {
  QSqlDatabase database = QSqlDatabase::database(connection_, false);
  const bool fresh = !database.tables().contains("schema_version");
  int version = fresh ? 0 : SchemaVersion();
  if (!fresh && version == 0) {
    lastError_ = "the file holds no history of this program";
    damaged_ = true;
    return false;
  }
  if (version > kSchemaVersion) {
    lastError_ = QString("the history is of a newer program (schema %1)").arg(version);
    return false;
  }
  // A new file gives the pages retention frees back to the system, a few at
  // a time (it can be said only before the first table).
  if (fresh && settings_.Dialect == TDialect::SQLite && !Exec("PRAGMA auto_vacuum = INCREMENTAL")) return false;
  const bool sqlite = settings_.Dialect == TDialect::SQLite;
  bool compacted = false;  // by this connection
  while (version < kSchemaVersion) {
    // Another connection (the recorder, the history window, another
    // program) may be converting the same history: the first takes the lock
    // and converts, the others find it done.
    // On a server a conversion's statements take as long as its history
    // needs: the statement time-out that keeps the recorder from waiting for
    // ever would otherwise undo it each time it is tried again.
    const bool begun = fresh ? database.transaction()
                             : sqlite ? Exec("BEGIN IMMEDIATE")
                                      : database.transaction() && Exec("LOCK TABLE schema_version IN EXCLUSIVE MODE") &&
                                            Exec("SET LOCAL statement_timeout = 0");
    if (!begun) {
      if (lastError_.isEmpty()) Fail(database.lastError());
      database.rollback();
      if (lockedByAnother_)
        lastError_ = "another connection is converting the history for this version (a minute for a year of a "
                     "device); try again shortly";
      return false;
    }
    if (const int converted = fresh ? version : SchemaVersion(); converted > version) {
      version = converted;
      if (!database.commit()) database.rollback();
      continue;
    }
    ++version;
    bool done = true;
    for (const std::string& statement : MigrationStep(version, settings_.Dialect))
      done = done && Exec(Text(statement));
    done = done && Exec(QString("UPDATE schema_version SET version = %1").arg(version));
    if (!done || !database.commit()) {
      if (lastError_.isEmpty()) Fail(database.lastError());
      database.rollback();
      return false;
    }
    compacted = compacted || version == kCompactRowsVersion;
  }
  // Compact rows free half of a file recorded before: it is written anew
  // once, and gives freed room back from then on. Without the room for that
  // (a full disk) it stays as it is.
  if (sqlite && !fresh && compacted) {
    if (!Exec("PRAGMA auto_vacuum = INCREMENTAL") || !Exec("VACUUM")) lastError_.clear();
  }
  return true;
}

long long TStoreConnection::DeviceId(const TDeviceKey& device, bool create) {
  QSqlDatabase database = Database();
  QSqlQuery find(database);
  find.prepare("SELECT id, name FROM device WHERE address = ? AND type = ?");
  find.addBindValue(Text(device.Address));
  find.addBindValue(Text(device.Type));
  if (find.exec() && find.next()) {
    const long long id = find.value(0).toLongLong();
    // Recording under a new name: the device keeps its history and takes the name.
    if (create && find.value(1).toString() != Text(device.Name)) {
      QSqlQuery rename(database);
      rename.prepare("UPDATE device SET name = ? WHERE id = ?");
      rename.addBindValue(Text(device.Name));
      rename.addBindValue(id);
      if (!rename.exec()) {
        Fail(rename.lastError());
        return -1;
      }
    }
    return id;
  }
  if (!create) return -1;
  QSqlQuery insert(database);
  insert.prepare("INSERT INTO device (address, name, type) VALUES (?, ?, ?)");
  insert.addBindValue(Text(device.Address));
  insert.addBindValue(Text(device.Name));
  insert.addBindValue(Text(device.Type));
  if (!insert.exec()) {
    Fail(insert.lastError());
    return -1;
  }
  return DeviceId(device, false);
}

QSqlDatabase TStoreConnection::Database() const { return QSqlDatabase::database(connection_, false); }

}  // namespace qz::history
