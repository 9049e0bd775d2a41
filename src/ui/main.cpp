#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QMessageBox>

#include "application.h"
#include "command_line.h"
#include "conf_file.h"
#include "history_recorder.h"
#include "interface_translation.h"
#include "main_window.h"
#include "process_capabilities.h"
#include "process_hooks.h"
#include "program_start.h"
#include "socket_platform.h"
#include "text_file.h"
#include "trap_listener.h"

int main(int argc, char* argv[]) {
  // The commands end here; on Windows this program runs them too.
  const qz::app::TProgramStart start(argc, argv);
  if (start.Ended()) return start.Status();
  // Without a display the toolkit would abort with its own advice to reinstall.
  if (const std::string why = qz::app::WhyNoWindow(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                                   std::getenv("WAYLAND_DISPLAY"));
      !why.empty()) {
    std::fprintf(stderr, "%s: %s\n", start.Name().c_str(), why.c_str());
    return qz::app::kCommandFailed;
  }
  // UDP 162 is bound before the application object, so before Qt loads any
  // plugin, and the privilege to bind a low port is then given up for good:
  // no code that runs later, a plugin's included, can take it up again.
  if (!start.FolderUnusable())
    qz::app::TTrapListener::BindTrapPortEarly(qz::app::ParseConf(qz::app::ReadFile(qz::app::kConfFileName).Bytes));
  qz::DropPortBindingPrivilege();
  TApplication application(argc, argv);
  const qz::app::TInterfaceTranslation translation(
      qz::app::InterfaceLanguageOfConf(start.FolderUnusable() ? std::string() : qz::app::kConfFileName));
  if (start.FolderUnusable()) {
    QMessageBox::critical(nullptr, "QZ Explorer",
                          QCoreApplication::translate("main", "The working folder %1 cannot be used.")
                              .arg(QString::fromStdString(start.Folder())));
    return 1;
  }
  if (const std::string failure = qz::StartSocketLibrary(); !failure.empty()) {
    QMessageBox::critical(nullptr, "QZ Explorer", QString::fromStdString(failure));
    return 1;
  }
  const qz::app::TProcessHooks hooks;
  int status = 0;
  {
    qz::app::TfrmMain frmMain;
    frmMain.show();
    if (!start.Seeded().Differing.empty())
      frmMain.SayAtStart(QString::fromStdString(
          qz::app::DifferingDescriptionFilesText(start.Seeded().Differing, start.SharedDeviceFiles())));
    status = application.exec();
  }
  // A history database that does not answer keeps a thread waiting on it:
  // everything of the program is saved by now, so the program ends without
  // the clean-up that would wait for that thread.
  if (!qz::history::TDatabaseThread::AllEnded(std::chrono::milliseconds(1000))) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
