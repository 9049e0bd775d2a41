#pragma once
// The settings files: the nine-line settings file and QZexplorer.conf read
// at start-up (what cannot be read is said, and the defaults used), the
// conf written in place with only what the program changed, or read again
// when another hand changed it; the credential profiles it names.
#include <functional>
#include <string>

#include <QCoreApplication>
#include <QString>

class QWidget;

namespace qz::app {

struct GlobalData;

class TSettingsFiles {
  Q_DECLARE_TR_FUNCTIONS(TSettingsFiles)
 public:
  using TNotice = std::function<void(const QString& text)>;
  // parent: the window its warnings stand over; confRead: told when the
  // conf in use was read or written again.
  TSettingsFiles(QWidget* parent, GlobalData& data, TNotice notice, std::function<void()> confRead);

  // Reads the conf and the settings file (made with the defaults where
  // there is none), leftover temporary files of an interrupted save removed.
  void Establish();
  // The credential profiles of the conf and the secrets file; what keeps
  // one from being used, said (empty when nothing).
  QString LoadProfiles();
  void SaveConf();
  void RereadConf();
  // Puts the default into every number field that is not a decimal integer,
  // so no later save can write such a line; gives the first conversion error.
  std::string ValidateNumberSettings();

 private:
  void LoadConf();
  // Something stands at a settings file's name that cannot be read.
  void WarnUnreadable(const QString& file, const std::string& reason);

  QWidget* parent_;
  GlobalData& data_;
  TNotice notice_;
  std::function<void()> confRead_;
};

}  // namespace qz::app
