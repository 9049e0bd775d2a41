#pragma once
// What the program does before any window, the same in the program of the
// commands and in the window's: the command line read, --help and
// --version, the working folder chosen, made, given the installation's
// description files and made current, and a command (the watcher's too)
// run to its end.
#include <string>
#include <system_error>

#include "working_folder.h"

namespace qz::app {

class TProgramStart {
 public:
  TProgramStart(int& argc, char* argv[]);

  // The program ends here with Status: help, the version, a wrong command
  // line, a command run. Else the window is wanted.
  bool Ended() const { return ended_; }
  int Status() const { return status_; }

  const TStartOptions& Options() const { return options_; }
  // The program's name as its messages start.
  const std::string& Name() const { return name_; }
  const std::string& Folder() const { return folder_; }
  // The working folder could not be made or made current.
  bool FolderUnusable() const { return static_cast<bool>(folderError_); }
  const TSeedResult& Seeded() const { return seeded_; }
  const std::string& SharedDeviceFiles() const { return sharedDeviceFiles_; }

 private:
  int RunGivenCommand(int& argc, char* argv[]);

  TStartOptions options_;
  std::string name_;
  bool ended_ = true;
  int status_ = 0;
  std::string folder_;
  std::error_code folderError_;
  TSeedResult seeded_;
  std::string sharedDeviceFiles_;
};

// Whether the arguments ask for the window: no command, no --help or
// --version, nothing wrong with them.
bool WindowWanted(int argc, char* argv[]);

}  // namespace qz::app
