// The program as an operator starts it: its command line, and the working
// folder of its own that it makes when started elsewhere.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "device_list_file.h"
#include "peers.h"

using namespace qz::test;

TEST(Program, CommandLine) {
  const std::string program = QZ_EXPLORER_PROGRAM;
  int code = -1;
  EXPECT_EQ(RunCommand(program + " --version", &code), "QZ Explorer 1.0.0\n");
  EXPECT_EQ(code, 0);
  EXPECT_NE(RunCommand(program + " --help", &code).find("--workdir DIR"), std::string::npos);
  EXPECT_EQ(code, 0);
  // A wrong command line is one line on the error output, not the whole help.
  ScratchDir dir("commandline");
  const struct {
    std::string arguments;
    std::string said;
  } wrong[] = {{"--colour", "qz-explorer: unknown option --colour; --help lists the options\n"},
               {"stray", "qz-explorer: unexpected argument \"stray\"; --help lists the options\n"},
               {"--workdir " + dir.File("typo"),
                "qz-explorer: the folder " + dir.File("typo") + " does not exist (--create makes it); --help lists the options\n"}};
  for (const auto& c : wrong) {
    EXPECT_EQ(RunCommand(program + " " + c.arguments + " 2>&1 >/dev/null", &code), c.said);
    EXPECT_EQ(code, 2) << c.arguments;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("typo")));
  // Without a display the window cannot open: one line says so, status 3.
  const std::string said =
      RunCommand("env -i PATH=/usr/bin:/bin HOME=" + dir.Path() + " " + program + " --workdir " + dir.Path() +
                     " 2>&1 >/dev/null",
                 &code);
  EXPECT_EQ(said, "qz-explorer: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); the "
                  "commands scan, export, poll and watch need none\n");
  EXPECT_EQ(code, 3);
}

// A server without a desktop runs the commands and the watcher: the
// program that runs them loads no GUI library (the window is a program of
// its own, which it becomes when no command is given).
TEST(Program, TheCommandsLoadNoGuiLibrary) {
  int code = -1;
  const std::string loaded = RunCommand("ldd " + std::string(QZ_EXPLORER_PROGRAM), &code);
  ASSERT_EQ(code, 0) << loaded;
  EXPECT_NE(loaded.find("libQt6Core"), std::string::npos) << loaded;
  for (const char* library : {"libQt6Gui", "libQt6Widgets", "libQt6DBus", "libX11", "libxcb", "libGL"})
    EXPECT_EQ(loaded.find(library), std::string::npos) << library << " in\n" << loaded;
}

TEST(Program, StartedElsewhereItWorksInAFolderOfTheUsersOwn) {
  ScratchDir home("home");
  ScratchDir elsewhere("elsewhere");
  // The user's folder holds settings of the test's own: a start-up scan of
  // one silent loopback address, whose device list shows where it worked.
  const std::string folder = home.Path() + "/.local/share/qz-explorer";
  std::filesystem::create_directories(folder);
  const std::string settings = "127.0.0.250\r\n127.0.0.250\r\ntrue\r\nkelvor\r\nstranix\r\n20\r\n1\r\nfalse\r\n100\r\n";
  WriteFileBytes(folder + "/QZexplorer.ini", settings);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(elsewhere.Path().c_str()) != 0) _exit(3);
    setenv("HOME", home.Path().c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(QZ_EXPLORER_PROGRAM, QZ_EXPLORER_PROGRAM, static_cast<char*>(nullptr));
    _exit(4);
  }
  const std::string deviceList = folder + "/QZdevices.cfg";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(deviceList) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Asked to end from outside (the desktop's logout), it ends as File > Exit does.
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended by signal " << WTERMSIG(status);
  ASSERT_TRUE(std::filesystem::exists(deviceList));
  EXPECT_EQ(ReadFileBytes(deviceList), ";-------- Machine generated file - DO NOT EDIT !!! -----\r\n");
  EXPECT_EQ(ReadFileBytes(folder + "/QZexplorer.ini"), settings);
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/DeviceFiles"));
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
}

// The commands that need no window, as cron runs them: no display, nothing
// but a PATH. poll's exit status says the worst of the devices; export's
// output is what other tools read.
TEST(Program, ExportAndPollRunWithoutADisplay) {
  if (const std::string why = SnmpPeersUnavailable(); !why.empty()) GTEST_SKIP() << why;
  DeviceLab lab(
      "[127.0.0.163]\ntype = QZ300\nfirmware = SNMP station vers. 2.10\nname = Normal\nlocation = Hall A\n\n"
      "[127.0.0.164]\ntype = QZ120\nfirmware = SNMP station vers. 1.06\nname = Alarmed\nlocation = Hall B\n"
      "set 1.3.6.1.4.1.98361.2.2.1.0 = 1\n");
  ASSERT_TRUE(lab.Started());
  ScratchDir dir("commands");
  const std::string command = "env -i PATH=/usr/bin:/bin " + std::string(QZ_EXPLORER_PROGRAM) + " --workdir " + dir.Path();
  int code = -1;
  // Without a settings file or a device list there is nothing to ask: one line says so.
  RunCommand(command + " poll 2>" + dir.File("said"), &code);
  EXPECT_EQ(code, 3);
  const std::string said = ReadFileBytes(dir.File("said"));
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("qz-explorer: no QZexplorer.ini"), std::string::npos) << said;
  // --create makes a folder with the default settings for a command too;
  // the device list is still for a scan to make, so nothing is asked.
  const std::string made = dir.File("made");
  RunCommand("env -i PATH=/usr/bin:/bin " + std::string(QZ_EXPLORER_PROGRAM) + " --workdir " + made +
                 " --create poll 2>" + dir.File("said"),
             &code);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(ReadFileBytes(made + "/QZexplorer.ini"), SettingsFile("192.168.1.90", "192.168.1.100"));
  EXPECT_NE(ReadFileBytes(dir.File("said")).find("cannot be read"), std::string::npos) << ReadFileBytes(dir.File("said"));

  WriteFileBytes(dir.File("QZexplorer.ini"),
                 "127.0.0.163\r\n127.0.0.165\r\nfalse\r\nkelvor\r\nstranix\r\n200\r\n1\r\nfalse\r\n500\r\n");
  const auto listOf = [&](std::initializer_list<const char*> addresses) {
    std::string list = ";-------- Machine generated file - DO NOT EDIT !!! -----\r\n";
    for (const char* address : addresses)
      list += std::string(address) + "\tUnit\tSite\t" + (std::string(address) == "127.0.0.163" ? "QZ300" : "QZ120") +
              "\tSNMP station vers. 1.06 \r\n";
    WriteFileBytes(dir.File("QZdevices.cfg"), list);
  };
  // The status says the worst; one line on standard error says all that is not normal.
  const struct {
    std::initializer_list<const char*> Devices;
    int Status;
    const char* Said;
  } polls[] = {{{"127.0.0.163"}, 0, ""},
               {{"127.0.0.163", "127.0.0.164"}, 1, "qz-explorer: 1 alarm of 2 devices\n"},
               {{"127.0.0.163", "127.0.0.165"}, 2, "qz-explorer: 1 no answer of 2 devices\n"},
               {{"127.0.0.164", "127.0.0.165"}, 2, "qz-explorer: 1 alarm, 1 no answer of 2 devices\n"}};
  for (const auto& poll : polls) {
    listOf(poll.Devices);
    const std::string lines = RunCommand(command + " poll 2>" + dir.File("said"), &code);
    EXPECT_EQ(code, poll.Status) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), static_cast<long>(poll.Devices.size())) << lines;
    EXPECT_EQ(ReadFileBytes(dir.File("said")), poll.Said);
  }
  const std::string alarmed = RunCommand(command + " poll", &code);
  EXPECT_NE(alarmed.find("{\"address\": \"127.0.0.164\", \"name\": \"Unit\", \"type\": \"QZ120\", \"state\": \"alarm\", "
                         "\"alarms\": [\"Power supply\"], \"values\": {\"Temperature, C\": 23.5, \"Supply, V\": 6.75}}\n"),
            std::string::npos)
      << alarmed;
  // A device that answers none of its type's objects (a QZ120 listed as a
  // QZ300: every object an exception) is not normal.
  WriteFileBytes(dir.File("QZdevices.cfg"), ";-------- Machine generated file - DO NOT EDIT !!! -----\r\n"
                                            "127.0.0.164\tUnit\tSite\tQZ300\tSNMP station vers. 1.06 \r\n");
  const std::string unanswered = RunCommand(command + " poll", &code);
  EXPECT_EQ(code, 1) << unanswered;
  EXPECT_NE(unanswered.find("\"state\": \"needs attention: the device did not answer its objects\""), std::string::npos)
      << unanswered;
  // An address listed twice is one device, asked once, and said so.
  listOf({"127.0.0.163", "127.0.0.163"});
  const std::string once = RunCommand(command + " poll 2>" + dir.File("said"), &code);
  EXPECT_EQ(code, 0) << once;
  EXPECT_EQ(std::count(once.begin(), once.end(), '\n'), 1) << once;
  EXPECT_EQ(ReadFileBytes(dir.File("said")),
            "qz-explorer: the device list QZdevices.cfg names an address again in 1 line: each device is asked once\n");

  // A secrets file others may read is not used, and every command says so,
  // whatever the devices.
  listOf({"127.0.0.163"});
  WriteFileBytes(dir.File("QZexplorer.conf"), "[SNMP]\r\nProfiles = site\r\n[Profile site]\r\nVersion = 2c\r\n");
  WriteFileBytes(dir.File("QZsecrets.conf"), "[site]\r\nCommunity = kelvor\r\n");
  std::filesystem::permissions(dir.File("QZsecrets.conf"), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::others_read);
  for (const char* secretsCommand : {" poll", " export"}) {
    RunCommand(command + secretsCommand + " >/dev/null 2>" + dir.File("said"), &code);
    EXPECT_EQ(ReadFileBytes(dir.File("said")),
              "qz-explorer: QZsecrets.conf: others may read it (chmod 600 it); its secrets are not used\n")
        << secretsCommand;
  }
  std::filesystem::remove(dir.File("QZexplorer.conf"));
  std::filesystem::remove(dir.File("QZsecrets.conf"));

  listOf({"127.0.0.163", "127.0.0.164", "127.0.0.165"});
  const std::string csv = RunCommand(command + " export", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "address,name,location,contact,type,firmware,serial,sysdescr,uptime_seconds,last_seen,alarms,state");
  EXPECT_NE(csv.find("\r\n127.0.0.165,Unit,Site,,QZ120,,,SNMP station vers. 1.06 ,,,,no answer\r\n"), std::string::npos) << csv;
  // JSON that a JSON reader takes, one object per device.
  RunCommand(command + " export --format json >" + dir.File("list.json"), &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(RunCommand("python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' " + dir.File("list.json"),
                       &code),
            "3\n");
  // A wrong command line of a command is an error, not a device that does not answer.
  RunCommand(command + " poll --format json 2>/dev/null", &code);
  EXPECT_EQ(code, 3) << "--format goes with export";
}

// The command line's scan finds what the window's scan finds and keeps, as
// the window does, a listed station it did not find; pruned, it writes the
// window's list file byte for byte. The list before is kept as the previous one.
TEST(Program, TheCommandLineScanWritesTheWindowsList) {
  if (const std::string why = SnmpPeersUnavailable(); !why.empty()) GTEST_SKIP() << why;
  DeviceLab lab(ScanLab("127.0.0.17"));
  ASSERT_TRUE(lab.Started());
  const std::string settings = "127.0.0.170\r\n127.0.0.180\r\ntrue\r\nkelvor\r\nstranix\r\n200\r\n1\r\nfalse\r\n500\r\n";
  ScratchDir byWindow("window-scan");
  WriteFileBytes(byWindow.File("QZexplorer.ini"), settings);
  const pid_t child = fork();
  if (child == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(QZ_EXPLORER_PROGRAM, QZ_EXPLORER_PROGRAM, "--workdir", byWindow.Path().c_str(), static_cast<char*>(nullptr));
    _exit(4);
  }
  const std::string windowList = byWindow.File("QZdevices.cfg");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(windowList) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The scan's summary box is open: asked to end from outside, the program
  // still ends.
  kill(child, SIGTERM);
  const auto endBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(child, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > endBy) {
      ADD_FAILURE() << "the program did not end on SIGTERM with the scan summary open";
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(std::filesystem::exists(windowList));

  ScratchDir byCommand("command-scan");
  WriteFileBytes(byCommand.File("QZexplorer.ini"), settings);
  const std::string downLine = "127.0.0.178\tOld\tGone\tQZ120\tSNMP station vers. 1.06 \r\n";
  const std::string older = std::string(qz::app::kDeviceListHeader) + "\r\n" + downLine;
  WriteFileBytes(byCommand.File("QZdevices.cfg"), older);
  const std::string scan = std::string(QZ_EXPLORER_PROGRAM) + " --workdir " + byCommand.Path() + " scan";
  int code = -1;
  const std::string said = RunCommand(scan + " 2>&1", &code);
  EXPECT_EQ(code, 0) << said;
  const std::string found = ReadFileBytes(windowList);
  const size_t beforeLast = found.find("127.0.0.179");
  EXPECT_EQ(ReadFileBytes(byCommand.File("QZdevices.cfg")),
            found.substr(0, beforeLast) + downLine + found.substr(beforeLast));
  EXPECT_EQ(ReadFileBytes(byCommand.File("QZdevices.prev")), older);
  EXPECT_NE(said.find("Not found: 127.0.0.178 \"Old\" at \"Gone\" (QZ120)\n"), std::string::npos) << said;
  EXPECT_NE(ReadFileBytes(byCommand.File("QZnotfound.cfg")).find("127.0.0.178\t"), std::string::npos);
  EXPECT_NE(said.find("4 devices found\n"), std::string::npos) << said;
  // No progress lines when nobody watches the error output.
  EXPECT_EQ(said.find("asked "), std::string::npos) << said;
  const std::string pruned = RunCommand(scan + " --prune 2>&1", &code);
  EXPECT_EQ(code, 0) << pruned;
  EXPECT_EQ(ReadFileBytes(byCommand.File("QZdevices.cfg")), found);
  EXPECT_NE(pruned.find("Missing: 127.0.0.178 \"Old\" at \"Gone\" (QZ120)\n"), std::string::npos) << pruned;

  // A range of more than 65,536 addresses is refused without --yes, before anything is sent.
  const std::string before = ReadFileBytes(byCommand.File("QZdevices.cfg"));
  const std::string refused = RunCommand(scan + " --range 127.0.0.0-127.3.255.255 2>&1", &code);
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(refused.starts_with("qz-explorer: the range 127.0.0.0-127.3.255.255 holds ") &&
              refused.ends_with(" addresses; --yes scans them all\n"))
      << refused;
  RunCommand(scan + " --range 127.0.0.5-127.0.0.x 2>/dev/null", &code);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(ReadFileBytes(byCommand.File("QZdevices.cfg")), before);
  // Several ranges, a block among them, in one --range and in several.
  for (const char* ranges : {" --range 127.0.0.171,127.0.0.174/31", " --range 127.0.0.171 --range 127.0.0.174/31"}) {
    const std::string two = RunCommand(scan + ranges + " 2>&1", &code);
    EXPECT_EQ(code, 0) << two;
    EXPECT_EQ(two, "2 devices found\n") << ranges;
  }
}

// The command line's scan tries the communities given (or the settings'),
// and export and poll ask each device with the one it answered.
TEST(Program, TheCommandsAskEachDeviceWithTheCommunityItAnswered) {
  if (const std::string why = SnmpPeersUnavailable(); !why.empty()) GTEST_SKIP() << why;
  DeviceLab lab("[127.0.0.197]\ntype = QZ120\nname = Read one\nlocation = A\n\n"
                "[127.0.0.198]\ntype = QZ300\nname = Site seven\nlocation = B\ncommunity = site7\n");
  ASSERT_TRUE(lab.Started());
  ScratchDir dir("command-communities");
  WriteFileBytes(dir.File("QZexplorer.ini"),
                 "127.0.0.197\r\n127.0.0.198\r\nfalse\r\nkelvor\r\nstranix\r\n200\r\n1\r\nfalse\r\n500\r\n");
  const std::string command = std::string(QZ_EXPLORER_PROGRAM) + " --workdir " + dir.Path();
  const std::string remembered = std::string(qz::app::kDeviceListHeader) + "\r\n127.0.0.198\tsite7\r\n";
  int code = -1;
  for (const char* scan : {" scan --community kelvor,site7", " scan"}) {
    SCOPED_TRACE(scan);
    std::filesystem::remove(dir.File("QZcommunities.cfg"));
    if (std::string(scan) == " scan") WriteFileBytes(dir.File("QZexplorer.conf"), "[Scan]\nCommunities = site7\n");
    const std::string said = RunCommand(command + scan + " 2>&1", &code);
    EXPECT_EQ(code, 0) << said;
    EXPECT_TRUE(said.ends_with("2 devices found\n")) << said;
    EXPECT_EQ(ReadFileBytes(dir.File("QZcommunities.cfg")), remembered);
    const std::string polled = RunCommand(command + " poll", &code);
    EXPECT_EQ(code, 0) << polled;
  }
  const std::string csv = RunCommand(command + " export", &code);
  EXPECT_NE(csv.find("\r\n127.0.0.198,Site seven,B,operator,QZ300,1.05,"), std::string::npos) << csv;
  // Without what was remembered, the device is asked with the read community, and is silent.
  std::filesystem::remove(dir.File("QZcommunities.cfg"));
  RunCommand(command + " poll", &code);
  EXPECT_EQ(code, 2);
  RunCommand(command + " scan --community , 2>/dev/null", &code);
  EXPECT_EQ(code, 3);
}
