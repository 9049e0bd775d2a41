/*
 * Edits a copy of the SNMP credential profiles and lets the dialog close with OK only when they
 * pass the checks. The list widget and profiles_ hold the same profiles in the same order, which
 * is the order a scan tries them in. shown_ is the row whose values are in the fields. Edits stay
 * in the widgets until TakeFields writes them to that row, so it has to run before another row is
 * shown, a profile is added or moved, or the checks are made.
 */
#include "profiles_dialog.h"
#include "core_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>

namespace qz::app {
namespace {

using snmp::TAuthProtocol;
using snmp::TPrivProtocol;
using snmp::TSnmpVersion;

// The order counts: the constructor fills the combo box from this array, and TakeFields uses the
// combo's index to read the array again. None is missing because the security level expresses it.
constexpr TAuthProtocol kAuthProtocols[] = {TAuthProtocol::Md5,    TAuthProtocol::Sha1,   TAuthProtocol::Sha224,
                                            TAuthProtocol::Sha256, TAuthProtocol::Sha384, TAuthProtocol::Sha512};
// Tied to the privacy combo box by index, just as the authentication protocols are to theirs.
constexpr TPrivProtocol kPrivProtocols[] = {TPrivProtocol::Des,    TPrivProtocol::Aes128,  TPrivProtocol::Aes192,
                                            TPrivProtocol::Aes256, TPrivProtocol::Aes192C, TPrivProtocol::Aes256C};
// The values are the indexes of the level combo box, and they rise with the protection, so level
// >= kAuthNoPriv means that authentication is used.
enum TLevel { kNoAuthNoPriv, kAuthNoPriv, kAuthPriv };

// For communities and passwords: what is typed is shown masked.
QLineEdit* SecretEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// Returns the widget with its own type, so that creating, naming and assigning it fit in one
// expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

}  // namespace

// Takes the profiles by value, so edits stay inside the dialog and Cancel needs no undoing. The
// list is filled before the signals are connected, so no handler runs while the dialog is half
// built.
TProfilesDialog::TProfilesDialog(QWidget* parent, std::vector<TCredentialProfile> profiles, bool v3Only,
                                 const QString& secretsFile)
    : QDialog(parent), profiles_(std::move(profiles)) {
  setObjectName("dlProfiles");
  setWindowTitle(tr("SNMP profiles"));
  lwProfiles = Named(new QListWidget(this), "lwProfiles");
  lwProfiles->setToolTip(tr("A scan tries the profiles in this order at each address"));
  btAdd = Named(new QPushButton(tr("Add"), this), "btAddProfile");
  btRemove = Named(new QPushButton(tr("Remove"), this), "btRemoveProfile");
  btUp = Named(new QPushButton(tr("Up"), this), "btProfileUp");
  btDown = Named(new QPushButton(tr("Down"), this), "btProfileDown");

  pages_ = new QStackedWidget(this);
  auto* v1Page = Named(new QLabel(tr("v1 is SNMPv1 with the communities of the Settings page (and [Scan] Communities). "
                                     "Leave it out and no device is asked with SNMPv1."),
                                  pages_),
                       "lbV1Profile");
  v1Page->setWordWrap(true);
  v1Page->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* editor = new QWidget(pages_);
  auto* form = new QFormLayout(editor);
  edName = Named(new QLineEdit(editor), "edProfileName");
  cbVersion = Named(new QComboBox(editor), "cbProfileVersion");
  // The order must match the values of TSnmpVersion, since ShowProfile and TakeFields cast between
  // the version and this index.
  cbVersion->addItems({"SNMPv1", "SNMPv2c", "SNMPv3"});
  edCommunity = SecretEdit("edProfileCommunity", editor);
  edWriteCommunity = SecretEdit("edProfileWriteCommunity", editor);
  edWriteCommunity->setPlaceholderText(tr("the read community"));
  edUser = Named(new QLineEdit(editor), "edProfileUser");
  cbLevel = Named(new QComboBox(editor), "cbProfileLevel");
  // The order must match TLevel, whose values are used as indexes here.
  cbLevel->addItems({"noAuthNoPriv", "authNoPriv", "authPriv"});
  cbAuth = Named(new QComboBox(editor), "cbProfileAuth");
  for (const TAuthProtocol protocol : kAuthProtocols) cbAuth->addItem(QString::fromStdString(AuthProtocolName(protocol)));
  edAuthPassword = SecretEdit("edProfileAuthPassword", editor);
  cbPriv = Named(new QComboBox(editor), "cbProfilePriv");
  for (const TPrivProtocol protocol : kPrivProtocols) cbPriv->addItem(QString::fromStdString(PrivProtocolName(protocol)));
  edPrivPassword = SecretEdit("edProfilePrivPassword", editor);
  form->addRow(tr("Name"), edName);
  form->addRow(tr("Version"), cbVersion);
  form->addRow(tr("Read community"), edCommunity);
  form->addRow(tr("Write community"), edWriteCommunity);
  form->addRow(tr("User"), edUser);
  form->addRow(tr("Security level"), cbLevel);
  form->addRow(tr("Authentication"), cbAuth);
  form->addRow(tr("Authentication password"), edAuthPassword);
  form->addRow(tr("Privacy"), cbPriv);
  form->addRow(tr("Privacy password"), edPrivPassword);
  // ShowProfile picks the page by number: 0 is the text about v1, 1 is the editor.
  pages_->addWidget(v1Page);
  pages_->addWidget(editor);

  cbV3Only = Named(new QCheckBox(tr("SNMPv3 only: no device is asked with SNMPv1 or SNMPv2c"), this), "cbV3Only");
  cbV3Only->setChecked(v3Only);
  lbProblem = Named(new QLabel(this), "lbProfilesProblem");
  lbProblem->setStyleSheet("color: rgb(192, 0, 0);");
  lbProblem->setWordWrap(true);
  auto* secrets = new QLabel(tr("Communities and passwords are kept in the secrets file (%1), which only you "
                                      "may read; never in the settings files.")
                                  .arg(secretsFile),
                              this);
  secrets->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(lwProfiles, 0, 0, 1, 4);
  grid->addWidget(btAdd, 1, 0);
  grid->addWidget(btRemove, 1, 1);
  grid->addWidget(btUp, 1, 2);
  grid->addWidget(btDown, 1, 3);
  grid->addWidget(pages_, 0, 4, 2, 1);
  grid->addWidget(cbV3Only, 2, 0, 1, 5);
  grid->addWidget(secrets, 3, 0, 1, 5);
  grid->addWidget(lbProblem, 4, 0, 1, 5);
  grid->addWidget(buttons, 5, 0, 1, 5);
  grid->setColumnStretch(4, 1);
  lwProfiles->setMinimumWidth(200);
  editor->setMinimumWidth(360);

  for (const TCredentialProfile& profile : profiles_) lwProfiles->addItem(QString::fromStdString(profile.Name));
  connect(lwProfiles, &QListWidget::currentRowChanged, this, [this](int row) { ShowProfile(row); });
  connect(cbVersion, &QComboBox::currentIndexChanged, this, [this] { ShowLevel(); });
  connect(cbLevel, &QComboBox::currentIndexChanged, this, [this] { ShowLevel(); });
  // textEdited comes only from typing, not from setText, so filling the fields for another row
  // does not rename anything. The list shows the name as typed; TakeFields trims the stored one.
  connect(edName, &QLineEdit::textEdited, this, [this](const QString& name) {
    if (QListWidgetItem* item = lwProfiles->item(shown_)) item->setText(name);
  });
  connect(btAdd, &QPushButton::clicked, this, [this] { Add(); });
  connect(btRemove, &QPushButton::clicked, this, [this] { Remove(); });
  connect(btUp, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(btDown, &QPushButton::clicked, this, [this] { Move(1); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { TryAccept(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lwProfiles->setCurrentRow(0);
  // With no profiles setCurrentRow signals nothing, and this call is what hides the editor and
  // disables the buttons that need a row.
  ShowProfile(lwProfiles->currentRow());
}

bool TProfilesDialog::V3Only() const { return cbV3Only->isChecked(); }

// Saves the fields to the row shown so far, then loads the given one. A row of -1, as for an empty
// list, hides the pages and leaves nothing to edit.
void TProfilesDialog::ShowProfile(int row) {
  // Must come before shown_ changes, or the old row's values would be written into the new row's
  // profile.
  TakeFields();
  shown_ = row;
  const bool any = row >= 0 && row < static_cast<int>(profiles_.size());
  btRemove->setEnabled(any);
  btUp->setEnabled(any && row > 0);
  // With three profiles, row 1 can go down (2 < 3) and row 2 cannot (3 < 3 is false).
  btDown->setEnabled(any && row + 1 < static_cast<int>(profiles_.size()));
  pages_->setVisible(any);
  if (!any) return;
  const TCredentialProfile& profile = profiles_[static_cast<size_t>(row)];
  pages_->setCurrentIndex(profile.Name == kV1ProfileName ? 0 : 1);
  edName->setText(QString::fromStdString(profile.Name));
  cbVersion->setCurrentIndex(static_cast<int>(profile.Version));
  edCommunity->setText(QString::fromStdString(profile.ReadCommunity));
  // A write community equal to the read one is shown as an empty field, where the placeholder
  // names the read community. TakeFields turns the empty field back into that value.
  edWriteCommunity->setText(
      QString::fromStdString(profile.WriteCommunity == profile.ReadCommunity ? std::string() : profile.WriteCommunity));
  edUser->setText(QString::fromStdString(profile.User.Name));
  // The level is not stored but derived from the protocols: no authentication gives noAuthNoPriv
  // whatever the privacy is, and authentication without privacy gives authNoPriv.
  cbLevel->setCurrentIndex(profile.User.Auth == TAuthProtocol::None   ? kNoAuthNoPriv
                           : profile.User.Priv == TPrivProtocol::None ? kAuthNoPriv
                                                                      : kAuthPriv);
  // None has no entry in the combo box, so the choice there is left as it was; TakeFields ignores
  // it at that level.
  if (profile.User.Auth != TAuthProtocol::None)
    cbAuth->setCurrentText(QString::fromStdString(AuthProtocolName(profile.User.Auth)));
  if (profile.User.Priv != TPrivProtocol::None)
    cbPriv->setCurrentText(QString::fromStdString(PrivProtocolName(profile.User.Priv)));
  edAuthPassword->setText(QString::fromStdString(profile.User.AuthPassword));
  edPrivPassword->setText(QString::fromStdString(profile.User.PrivPassword));
  // Needed although the combo boxes call it on a change: when the new profile has the same version
  // and level as the last one, no signal comes.
  ShowLevel();
}

// Only the fields the version and the level use take input.
void TProfilesDialog::ShowLevel() {
  // The level matters only for SNMPv3. With v3 and authNoPriv the user and the authentication
  // fields are open and the privacy fields closed; with v1 or v2c only the communities are.
  const bool v3 = cbVersion->currentIndex() == static_cast<int>(TSnmpVersion::V3);
  const int level = cbLevel->currentIndex();
  for (QWidget* field : std::initializer_list<QWidget*>{edCommunity, edWriteCommunity}) field->setEnabled(!v3);
  edUser->setEnabled(v3);
  cbLevel->setEnabled(v3);
  for (QWidget* field : std::initializer_list<QWidget*>{cbAuth, edAuthPassword}) field->setEnabled(v3 && level >= kAuthNoPriv);
  for (QWidget* field : std::initializer_list<QWidget*>{cbPriv, edPrivPassword}) field->setEnabled(v3 && level == kAuthPriv);
}

// The reverse of ShowProfile. Does nothing when shown_ names no profile, which Remove relies on to
// discard the fields of the removed one.
void TProfilesDialog::TakeFields() {
  if (shown_ < 0 || shown_ >= static_cast<int>(profiles_.size())) return;
  TCredentialProfile& profile = profiles_[static_cast<size_t>(shown_)];
  profile.Name = edName->text().trimmed().toStdString();
  // The v1 profile has no editor of its own, so whatever else it holds stays as it is.
  if (profile.Name == kV1ProfileName) return;
  profile.Version = static_cast<TSnmpVersion>(cbVersion->currentIndex());
  profile.ReadCommunity = edCommunity->text().toStdString();
  // An empty write community is stored as the read one: with "abc" to read and nothing to write,
  // both become "abc".
  profile.WriteCommunity = edWriteCommunity->text().isEmpty() ? profile.ReadCommunity : edWriteCommunity->text().toStdString();
  profile.User.Name = edUser->text().trimmed().toStdString();
  const int level = cbLevel->currentIndex();
  // The level decides, not the combo box: a protocol still selected in a disabled box is stored as
  // None.
  profile.User.Auth = level >= kAuthNoPriv ? kAuthProtocols[cbAuth->currentIndex()] : TAuthProtocol::None;
  profile.User.Priv = level == kAuthPriv ? kPrivProtocols[cbPriv->currentIndex()] : TPrivProtocol::None;
  // A password the level does not use is stored empty. Lowering the level and then choosing
  // another row therefore drops the password for good.
  profile.User.AuthPassword = level >= kAuthNoPriv ? edAuthPassword->text().toStdString() : std::string();
  profile.User.PrivPassword = level == kAuthPriv ? edPrivPassword->text().toStdString() : std::string();
}

// The fields are saved first, so a name just typed counts when a free one is looked for.
void TProfilesDialog::Add() {
  TakeFields();
  TCredentialProfile added;
  // Starts one above the number of profiles and goes up until the name is free: with "v1" and
  // "profile3" it tries "profile3", finds it taken and settles on "profile4".
  for (int n = static_cast<int>(profiles_.size()) + 1;; ++n) {
    added.Name = "profile" + std::to_string(n);
    if (std::none_of(profiles_.begin(), profiles_.end(), [&](const auto& p) { return p.Name == added.Name; })) break;
  }
  added.Version = TSnmpVersion::V3;
  added.User.Auth = TAuthProtocol::Sha256;
  added.User.Priv = TPrivProtocol::Aes128;
  // The vector grows before the row is selected, because the selection calls ShowProfile, which
  // looks the row up in profiles_.
  profiles_.push_back(added);
  lwProfiles->addItem(QString::fromStdString(added.Name));
  lwProfiles->setCurrentRow(lwProfiles->count() - 1);
  edName->setFocus();
  edName->selectAll();
}

void TProfilesDialog::Remove() {
  const int row = shown_;
  if (row < 0 || row >= static_cast<int>(profiles_.size())) return;
  shown_ = -1;  // its fields are not taken back
  // Erased before the list item goes, because taking the item can change the current row and so
  // call ShowProfile while the removal is still under way.
  profiles_.erase(profiles_.begin() + row);
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete lwProfiles->takeItem(row);
  // Shows the row that is current once the removal is done; after the last profile that is -1,
  // which hides the editor.
  ShowProfile(lwProfiles->currentRow());
}

void TProfilesDialog::Move(int by) {
  TakeFields();
  const int row = shown_, to = shown_ + by;
  // Nothing moves without a shown profile or beyond either end of the list.
  if (row < 0 || to < 0 || to >= static_cast<int>(profiles_.size())) return;
  std::swap(profiles_[static_cast<size_t>(row)], profiles_[static_cast<size_t>(to)]);
  QListWidgetItem* item = lwProfiles->takeItem(row);
  lwProfiles->insertItem(to, item);
  shown_ = -1;
  lwProfiles->setCurrentRow(to);
}

// Gathers all the problems found instead of stopping at the first, so they can be put right in one
// go.
void TProfilesDialog::TryAccept() {
  TakeFields();
  QStringList problems;
  for (size_t i = 0; i < profiles_.size(); ++i) {
    const std::string& name = profiles_[i].Name;
    // Only a name that passes this test is compared with the others, so two empty names are
    // reported as empty and not also as the same.
    if (name.empty() || name.find_first_of(",/[]") != std::string::npos)
      problems << tr("a profile's name is not empty and holds no comma, /, [ or ]");
    else
      for (size_t j = 0; j < i; ++j)
        if (profiles_[j].Name == name) problems << tr("two profiles are named %1").arg(QString::fromStdString(name));
  }
  // The owner's check is optional and runs only once the names are in order, so it never sees
  // empty or repeated ones.
  if (problems.empty() && Check)
    for (const std::string& problem : Check(profiles_, V3Only())) problems << CoreText(problem);
  if (problems.empty()) {
    accept();
    return;
  }
  // The dialog stays open with one problem to a line; the text stays until OK is pressed again.
  lbProblem->setText(problems.join("\n"));
}

}  // namespace qz::app
