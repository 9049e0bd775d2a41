// The main of the window tests: the program's application object, offscreen
// on a desktop-sized screen.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "application.h"
#include "netns.h"
#include "process_hooks.h"

namespace {

// The offscreen plugin's screen as large as an operator's desktop (its own
// is 800 x 600, where the window would open smaller than laid out and
// scroll); the file it is read from, gone once it is read.
std::string DesktopScreenFile() {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("qz-offscreen-" + std::to_string(getpid()) + ".json")).string();
  std::ofstream(path) << R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1200,
                             "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  qz::test::EnterTestNetwork();
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string screen = DesktopScreenFile();
  if (!platform || std::string(platform) == "offscreen")
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).c_str(), 1);
  TApplication application(argc, argv);
  std::filesystem::remove(screen);
  const qz::app::TProcessHooks hooks;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
