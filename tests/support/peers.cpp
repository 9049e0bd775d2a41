/*
 * Every outside program the tests use is started through RunCommand, which has one form for Linux
 * (popen) and one for wine (files swapped with a shell bridge). Background processes, the device
 * lab and the SNMP clients are shell lines built on it, with ShellQuoted guarding the parts that
 * may hold blanks or quotes and UnixPath turning this program's paths into the shell's. ScratchDir
 * gives each lab a folder of its own, which has to outlive the processes using it. Most failures
 * come back as an empty text, a false, a 0 or an exit code of -1; only a scratch folder that
 * cannot be made throws.
 */
#include "peers.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#ifdef _WIN32
#include <process.h>
#else
#include <sys/wait.h>
#endif

namespace qz::test {
namespace {

// The MIB folder named does not exist, so objects go by number and the result does not depend on
// MIB files of the machine. One retry of one second means a silent agent costs about two seconds.
const char* kSnmpClientOptions = "-M /nonexistent -m '' -v1 -r 1 -t 1";

#ifdef _WIN32
// Under wine, Z: is the Unix root.
const char* kUnixDrive = "Z:";

// An unset variable gives an empty text, since a std::string cannot be built from a null pointer.
std::string BridgeFolder() {
  const char* folder = std::getenv("QZ_UNIX_BRIDGE");
  return folder ? folder : "";
}
#endif

}  // namespace

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped between single quotes, so a quote in the text closes the quoting, adds
  // an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string SnmpPeersUnavailable() {
  int code = 0;
  // The newline belongs to the output of id. When the command could not run at all the output is
  // empty, which ends here too.
  if (RunCommand("id -u", &code) != "0\n") return "needs root to run agents on port 161";
  RunCommand("command -v snmpd snmpget snmpset python3 >/dev/null", &code);
  if (code != 0) return "needs snmpd, snmpget, snmpset and python3 (Debian: snmpd snmp)";
  return {};
}

#ifdef _WIN32

std::string UnixPath(const std::string& path) {
  // Only a drive at the very start is cut off: Z:\tmp\a becomes /tmp/a.
  std::string unix = path.rfind(kUnixDrive, 0) == 0 ? path.substr(2) : path;
  for (char& c : unix)
    if (c == '\\') c = '/';
  return unix;
}

// The commands run in the Unix shell of tests/support/unix_bridge.py, which
// leaves their output and exit status in files of the bridge folder.
std::string RunCommand(const std::string& command, int* exitCode) {
  // Set first, so that -1 is what remains when there is no bridge or no status arrives in time.
  if (exitCode) *exitCode = -1;
  const std::string bridge = BridgeFolder();
  if (bridge.empty()) return {};
  // With the process id, the counter keeps apart the files of threads and of test programs that
  // share the folder.
  static std::atomic<int> next{0};
  const std::string base =
      bridge + "/run-" + std::to_string(_getpid()) + "-" + std::to_string(next++);
  // Written under another name and then renamed, so that the .sh file appears only with the whole
  // command in it.
  WriteFileBytes(kUnixDrive + base + ".new", command);
  std::error_code ignored;
  std::filesystem::rename(kUnixDrive + base + ".new", kUnixDrive + base + ".sh", ignored);
  const std::string status = kUnixDrive + base + ".status";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  // The status file is the sign that the command has ended, so the output is read only after it.
  // Past the deadline, whatever output exists is returned and the exit code stays -1.
  while (!std::filesystem::exists(status, ignored) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const std::string output = ReadFileBytes(kUnixDrive + base + ".out");
  if (exitCode && std::filesystem::exists(status, ignored)) *exitCode = std::atoi(ReadFileBytes(status).c_str());
  for (const char* end : {".out", ".status"}) std::filesystem::remove(kUnixDrive + base + end, ignored);
  return output;
}

#else

std::string UnixPath(const std::string& path) { return path; }

std::string RunCommand(const std::string& command, int* exitCode) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (exitCode) *exitCode = -1;
    return output;
  }
  std::array<char, 4096> buffer{};
  // The output is read to its end before pclose waits for the shell; a command blocked on a full
  // pipe would otherwise never finish.
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int status = pclose(pipe);
  // A shell ended by a signal has no exit status and counts as -1.
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

#endif

// All three streams are redirected because RunCommand reads until the last holder of its pipe
// closes it, which would be the end of the background program. The id printed is the subshell's; a
// command that begins with exec takes that process over, so StopBackground's signal reaches the
// program itself.
long StartBackground(const std::string& command) {
  return std::atol(RunCommand("(" + command + ") >/dev/null 2>&1 </dev/null & echo $!").c_str());
}

void StopBackground(long processId) {
  // To kill, 0 or a negative number means a whole process group, which could be the tests' own.
  // The wait below ends after 500 rounds of 0.01 s, about five seconds, even if the process is
  // still there.
  if (processId <= 0) return;
  const std::string id = std::to_string(processId);
  // Gone means no longer running: nobody may reap an orphan (a zombie).
  RunCommand("kill " + id + " 2>/dev/null; for i in $(seq 500); do case $(cut -d' ' -f3 /proc/" + id +
             "/stat 2>/dev/null) in ''|Z) break;; esac; sleep 0.01; done");
}

// Below the bridge folder where there is one, so that the shell sees it too.
ScratchDir::ScratchDir(const std::string& tag) {
#ifdef _WIN32
  const std::filesystem::path base =
      BridgeFolder().empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(kUnixDrive + BridgeFolder());
#else
  const std::filesystem::path base = std::filesystem::temp_directory_path();
#endif
  std::random_device seed;
  std::mt19937 pick(seed());
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const auto candidate = base / ("qz-" + tag + "-" + std::to_string(pick() % 1000000));
    std::error_code error;
    // create_directory returns false for a folder that already exists, so a name in use leads to
    // another attempt and no folder is ever shared.
    if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
  }
  if (path_.empty()) throw std::runtime_error("cannot create a folder in " + base.string());
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error code form is used so that a failed removal does not throw out of a destructor.
  std::filesystem::remove_all(path_, ignored);
}

DeviceLab::DeviceLab(const std::string& labText) : dir_("lab") {
  WriteFileBytes(dir_.File("devices.lab"), labText);
  int code = 0;
  const std::string output =
      RunCommand("python3 " + ShellQuoted(std::string(QZ_SOURCE_DIR) + "/tools/device_lab.py") + " start " +
                     ShellQuoted(UnixPath(dir_.File("devices.lab"))) + " " + ShellQuoted(UnixPath(dir_.File("run"))) + " 2>&1",
                 &code);
  started_ = code == 0;
  // ADD_FAILURE marks the test as failed but lets the constructor finish, so callers must ask
  // Started(), and the destructor still runs the stop command.
  if (!started_) ADD_FAILURE() << "device lab did not start: " << output;
}

void DeviceLab::StopDevice(const std::string& address) {
  RunCommand("python3 " + ShellQuoted(std::string(QZ_SOURCE_DIR) + "/tools/device_lab.py") + " stop " +
             ShellQuoted(UnixPath(dir_.File("run"))) + " " + ShellQuoted(address));
}

long DeviceLab::RequestsServed() const {
  // grep counts the matching lines over the logs of all devices; with no log yet it prints 0.
  const std::string count =
      RunCommand("cat " + ShellQuoted(UnixPath(dir_.File("run"))) + "/*/log 2>/dev/null | grep -c 'Connection from UDP'");
  return std::atol(count.c_str());
}

// dir_ is removed only after this body, so the run folder is still there for the stop command.
DeviceLab::~DeviceLab() {
  RunCommand("python3 " + ShellQuoted(std::string(QZ_SOURCE_DIR) + "/tools/device_lab.py") + " stop " +
             ShellQuoted(UnixPath(dir_.File("run"))));
}

std::string SnmpGetText(const std::string& address, const std::string& oid,
                        const std::string& community) {
  // Errors go to /dev/null, so a request that failed and an object with an empty value both give
  // an empty text.
  std::string text = RunCommand(std::string("snmpget ") + kSnmpClientOptions + " -Oqv -c " +
                                ShellQuoted(community) + " " + address + " " + oid + " 2>/dev/null");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // A string shown as "Hall B" comes back as Hall B; the size check keeps a lone quote from being
  // taken for a pair.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

bool SnmpSetValue(const std::string& address, const std::string& oid, char type,
                  const std::string& value, const std::string& community) {
  int code = 0;
  // type is the letter snmpset expects, such as s for a string or i for an integer.
  RunCommand(std::string("snmpset ") + kSnmpClientOptions + " -c " + ShellQuoted(community) + " " +
                 address + " " + oid + " " + type + " " + ShellQuoted(value) + " >/dev/null 2>&1",
             &code);
  return code == 0;
}

long StartBackgroundReady(const std::string& command, const std::string& readyFile) {
  long processId = StartBackground(command);
  int code = 0;
  // Only the existence of readyFile is tested, so it must not be there before the start, or the
  // wait ends at once.
  RunCommand("for i in $(seq 500); do test -e " + ShellQuoted(readyFile) + " && exit 0; sleep 0.01; done; exit 1", &code);
  if (code != 0) {
    StopBackground(processId);
    processId = 0;
  }
  return processId;
}

std::string ScanLab(const std::string& prefix) {
  return "[" + prefix + "1]\n"
         "type = QZ120\nfirmware = SNMP station vers. 1.05\nname = Rack 3 station\nlocation = Hall B\n"
         "[" + prefix + "3]\n"
         "type = QZ120\nfirmware = SNMP station vers. 1.06\nname = Roof relay\nlocation = Tower 2\n"
         "[" + prefix + "5]\n"
         "type = QZ300\nfirmware = SNMP station vers. 2.10\nname = Main distribution\nlocation = Hall A\n"
         "[" + prefix + "7]\n"
         "type = QZ120\nenterprise = 8072\nname = Foreign box\n"
         "[" + prefix + "9]\n"
         "type = QZ120\nsysdescr = Bootloader 0.9 Base unit QZ120\nname = Service mode\n";
}

std::string ReadFileBytes(const std::string& path) {
  // A missing file reads as empty, and binary mode keeps CR LF as it is.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string SettingsFile(const std::string& start, const std::string& stop, const std::string& startupScan,
                         const std::string& snmpTimeOut, const std::string& retryCount,
                         const std::string& pingDevices, const std::string& pingTimeOut) {
  std::string text;
  // The order is the file's format. The fourth and fifth lines are the communities SnmpGetText and
  // SnmpSetValue use by default, so they have to change together.
  for (const auto& line : {start, stop, startupScan, std::string("kelvor"), std::string("stranix"), snmpTimeOut,
                           retryCount, pingDevices, pingTimeOut})
    text += line + "\r\n";
  return text;
}

}  // namespace qz::test
