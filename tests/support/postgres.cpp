/*
 * Builds a PostgreSQL cluster in a scratch folder, starts it as the user postgres and makes one
 * user and one database, all through shell commands. The constructor leaves its result in
 * Failure(), while started_ alone decides whether there is a server to stop. Administrative
 * statements go through psql on the server's Unix socket. StallingRelay runs a separate relay
 * process on the port after the server's and steers it by the presence of a file.
 */
#include "postgres.h"

#include <cstdio>

#include <random>

namespace qz::test {
namespace {

// The newest installed server's programs.
std::string ServerPrograms() {
  // sort -V compares version numbers: 9.6 comes before 15, where a plain sort would put it last.
  // The newline is removed because program names are appended to the result.
  return RunCommand("ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 | tr -d '\\n'");
}

// The server refuses to run as root. The command is quoted as a whole once more, so quoting
// already inside it reaches the inner shell intact.
std::string AsPostgres(const std::string& command) {
  return "runuser -u postgres -- sh -c " + ShellQuoted(command);
}

}  // namespace

std::string PostgresUnavailable() {
  if (ServerPrograms().empty()) return "PostgreSQL is not installed (Debian: postgresql)";
  int code = 0;
  if (RunCommand("id -u", &code) != "0\n") return "needs root to run the server as the user postgres";
  RunCommand("id postgres >/dev/null 2>&1", &code);
  if (code != 0) return "there is no user postgres";
  return {};
}

PostgresServer::PostgresServer() {
  bin_ = ServerPrograms();
  std::random_device seed;
  // Ports run from 40000 to 59999, so the relay's port, one higher, is at most 60000.
  port_ = 40000 + static_cast<int>(seed() % 20000);
  const std::string data = dir_.Path() + "/data";
  const std::string password = dir_.Path() + "/password";
  WriteFileBytes(password, Password() + "\n");
  int code = 0;
  // postgres must own the folder to create the cluster in it, and the password file to read it.
  // The -w makes pg_ctl wait until the server is up, so the statements below can connect.
  const std::string output = RunCommand(
      "chown postgres: " + ShellQuoted(dir_.Path()) + " " + ShellQuoted(password) + " && " +
          AsPostgres(bin_ + "/initdb -D " + ShellQuoted(data) + " -U postgres --auth-local=trust --auth-host=scram-sha-256"
                     " --pwfile=" + ShellQuoted(password) + " >/dev/null && " +
                     bin_ + "/pg_ctl -D " + ShellQuoted(data) + " -w -l " + ShellQuoted(dir_.Path() + "/log") +
                     " -o " + ShellQuoted("-h 127.0.0.1 -p " + std::to_string(port_) + " -k " + dir_.Path()) +
                     " start >/dev/null") +
          " 2>&1",
      &code);
  if (code != 0) {
    failure_ = "the server did not start: " + output;
    return;
  }
  // Set before the statements run, so that the destructor stops the server even if one of them
  // fails.
  started_ = true;
  // The user comes first because the database names it as owner. Each statement has a psql run of
  // its own, as CREATE DATABASE cannot run inside a transaction block.
  for (const std::string& sql : {"CREATE USER " + User() + " PASSWORD '" + Password() + "'",
                                 "CREATE DATABASE " + Database() + " OWNER " + User()})
    if (std::string why; !RunAsSuperuser(sql, &why)) {
      failure_ = "the database was not made: " + why;
      return;
    }
}

bool PostgresServer::Restart() {
  // A fast restart ends open sessions instead of waiting for them, and pg_ctl reuses the options
  // of the first start, so the port stays the same.
  int code = -1;
  RunCommand(AsPostgres(bin_ + "/pg_ctl -D " + ShellQuoted(dir_.Path() + "/data") + " -w -m fast restart >/dev/null") +
                 " 2>&1",
             &code);
  return code == 0;
}

bool PostgresServer::EndUsersSessions() {
  // The session running this belongs to postgres and is not matched. The result is true even if no
  // session was found.
  return RunAsSuperuser("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '" + User() + "'");
}

bool PostgresServer::RunAsSuperuser(const std::string& sql, std::string* why) {
  int code = -1;
  // A folder as host means the Unix socket there, which the cluster's local trust setting opens
  // without a password.
  const std::string said = RunCommand(AsPostgres(bin_ + "/psql -h " + dir_.Path() + " -p " + std::to_string(port_) +
                                                 " -U postgres -d postgres -q -c " + ShellQuoted(sql)) +
                                          " 2>&1",
                                      &code);
  if (why) *why = said;
  return code == 0;
}

// An immediate stop skips the orderly shutdown, as the data is thrown away; dir_ is deleted only
// afterwards.
PostgresServer::~PostgresServer() {
  if (started_)
    RunCommand(AsPostgres(bin_ + "/pg_ctl -D " + ShellQuoted(dir_.Path() + "/data") + " -m immediate stop") +
               " >/dev/null 2>&1");
}

StallingRelay::StallingRelay(int targetPort) : port_(targetPort + 1) {
  const std::string ready = dir_.File("listening");
  processId_ = StartBackgroundReady(
      "exec python3 " + ShellQuoted(std::string(QZ_SOURCE_DIR) + "/tests/support/stall_relay.py") + " 127.0.0.1 " +
          std::to_string(port_) + " " + std::to_string(targetPort) + " " + ShellQuoted(dir_.File("stall")) + " " +
          ShellQuoted(ready),
      ready);
}

StallingRelay::~StallingRelay() { StopBackground(processId_); }

// The file's existence is the whole signal, so repeating a call with the same value changes
// nothing.
void StallingRelay::Stall(bool stalled) {
  if (stalled)
    WriteFileBytes(dir_.File("stall"), "");
  else
    std::remove(dir_.File("stall").c_str());
}

}  // namespace qz::test
