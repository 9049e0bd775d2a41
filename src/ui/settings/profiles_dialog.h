#pragma once
// The credential profiles edited on the Settings page: the order a scan
// tries them in, each one's version and credentials, and SNMPv3 only. OK
// checks them as the program will read them; what is kept goes into
// QZexplorer.conf, and the communities and passwords into the secrets file.
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDialog>

#include "credential_profiles.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace qz::app {

class TProfilesDialog : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(TProfilesDialog)
 public:
  // secretsFile: where the communities and passwords are kept.
  TProfilesDialog(QWidget* parent, std::vector<TCredentialProfile> profiles, bool v3Only, const QString& secretsFile);

  // What OK took (in the order listed).
  const std::vector<TCredentialProfile>& Profiles() const { return profiles_; }
  bool V3Only() const;
  // Checks the profiles as ProfilesOf reads them: empty, or what keeps one
  // from being used.
  std::function<std::vector<std::string>(const std::vector<TCredentialProfile>&, bool)> Check;

 private:
  void ShowProfile(int row);
  void TakeFields();
  void ShowLevel();
  void Add();
  void Remove();
  void Move(int by);
  void TryAccept();

  std::vector<TCredentialProfile> profiles_;
  int shown_ = -1;
  QListWidget* lwProfiles;
  QPushButton* btAdd;
  QPushButton* btRemove;
  QPushButton* btUp;
  QPushButton* btDown;
  QStackedWidget* pages_;
  QLineEdit* edName;
  QComboBox* cbVersion;
  QLineEdit* edCommunity;
  QLineEdit* edWriteCommunity;
  QLineEdit* edUser;
  QComboBox* cbLevel;
  QComboBox* cbAuth;
  QLineEdit* edAuthPassword;
  QComboBox* cbPriv;
  QLineEdit* edPrivPassword;
  QCheckBox* cbV3Only;
  QLabel* lbProblem;
};

}  // namespace qz::app
