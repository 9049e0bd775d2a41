// Credential profiles in the window: a scan finds each device with the
// profile it answers, and the panel reads and writes each with its own.
#include <filesystem>
#include <map>
#include <set>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "capture.h"
#include "fleet_window.h"
#include "peers.h"
#include "usm.h"
#include "window_fixture.h"

using namespace qz::test;

namespace {

constexpr char kProfilesLab[] = R"(
[127.0.0.131]
type = QZ120
name = Plain unit
location = East
versions = 1
[127.0.0.133]
type = QZ300
name = Secured unit
location = West
versions = 3
user ops = SHA-512 authpass123 AES privpass123
)";

constexpr char kProfilesConf[] =
    "[SNMP]\r\nProfiles = v1, site\r\n[Profile site]\r\nVersion = 3\r\nUser = ops\r\nLevel = authPriv\r\n"
    "Auth = SHA-512\r\nPriv = AES\r\n";
// The section carries the profile's name, and the passwords are those of the lab's user line.
constexpr char kSecrets[] = "[site]\r\nAuthPassword = authpass123\r\nPrivPassword = privpass123\r\n";

class ProfilesWindowTest : public WithSuiteLab<kProfilesLab, WindowTest> {
 protected:
  // Call it before Start, so that the window finds both files as it opens. The text in more lands
  // behind the [Profile site] section and therefore has to begin with a section header of its own;
  // a second [SNMP] section adds to the first.
  void WriteProfiles(const std::string& more = {}) {
    WriteFileBytes(WorkingFile("QZexplorer.conf"), kProfilesConf + more);
    WriteFileBytes(WorkingFile("QZsecrets.conf"), kSecrets);
    std::filesystem::permissions(WorkingFile("QZsecrets.conf"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  // The Fleet window's SNMP profile of each listed device, by address; none
  // while the column is hidden.
  std::map<std::string, std::string> FleetProfiles() {
    window_->findChild<QAction*>("itmFleet")->trigger();
    auto* table = window_->findChild<QTableView*>("tvFleet");
    EXPECT_NE(table, nullptr);
    std::map<std::string, std::string> profiles;
    // A hidden column and a missing table both give an empty map, but a missing table has already
    // failed the expectation above.
    if (!table || table->isColumnHidden(qz::app::TFleetTableModel::Profile)) return profiles;
    const QAbstractItemModel* model = table->model();
    // Keyed by address, so the result does not depend on how the table's rows are ordered.
    for (int row = 0; row < model->rowCount(); ++row)
      profiles[model->index(row, qz::app::TFleetTableModel::Address).data().toString().toStdString()] =
          model->index(row, qz::app::TFleetTableModel::Profile).data().toString().toStdString();
    return profiles;
  }
  // Whether every request sent to the SNMPv3 device from index from on is an
  // SNMPv3 message that carries no community.
  static bool OnlySnmpv3Sent(const UdpCapture& capture, size_t from) {
    const auto sent = capture.SentTo("127.0.0.133");
    // A community travels as plain bytes in an SNMPv1 or SNMPv2c message, so searching the raw
    // payload for the two names is enough to find one.
    for (size_t i = from; i < sent.size(); ++i)
      if (!qz::snmp::DecodeV3Envelope(sent[i].Payload) || sent[i].Payload.find("kelvor") != std::string::npos ||
          sent[i].Payload.find("stranix") != std::string::npos)
        return false;
    // With nothing sent since from the answer is false, so the check cannot pass on silence.
    return sent.size() > from;
  }
};

}  // namespace

// Follows one profile from the scan that finds it, through the files that remember it, to a read
// after a restart and a write. The capture shows what was sent, and the net-snmp tools show what
// the device holds.
TEST_F(ProfilesWindowTest, ADeviceFoundWithItsProfileIsReadAndWrittenWithItAlone) {
  UdpCapture capture;
  if (!capture.Unavailable().empty()) GTEST_SKIP() << capture.Unavailable();
  WriteProfiles();
  Start(SettingsFile("127.0.0.131", "127.0.0.133", "true", "200", "1"), std::nullopt, true);
  // Both devices can be listed while the scan still runs, so its end is awaited too before the
  // files are read.
  ASSERT_TRUE(WaitUntil([&] { return Seam().Devices().Devices().Count() == 2 && !Seam().Scan().Running(); }, 15000));
  ASSERT_TRUE(WaitForWork("state Fill data"));
  const std::string remembered = ReadFileBytes(WorkingFile("QZprofiles.cfg"));
  // Compares what follows the header line. Without a line break find gives npos, and npos + 1
  // wraps to 0, so the whole text is compared and the test fails instead of throwing. The device
  // answering v1 has no line here.
  EXPECT_EQ(remembered.substr(remembered.find('\n') + 1), "127.0.0.133\tsite\r\n");
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZcommunities.cfg")), "");
  EXPECT_EQ(FleetProfiles(), (std::map<std::string, std::string>{{"127.0.0.131", "v1"}, {"127.0.0.133", "site"}}));

  for (const bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "after a restart" : "after the scan");
    if (restarted) {
      // Start builds the new window before it replaces the old one; without this reset two windows
      // would be alive in the same folder.
      window_.reset();
      // The device list and DeviceFiles are still there from the first start. Asking for
      // DeviceFiles again would throw, as the copy does not overwrite existing files.
      Start(SettingsFile("127.0.0.131", "127.0.0.133", "false", "200", "1"), std::nullopt);
      ASSERT_TRUE(WaitForWork("state Fill data"));
    }
    // Counted before the row is picked, so that only the requests of this selection are judged.
    const size_t from = capture.SentTo("127.0.0.133").size();
    ASSERT_NO_FATAL_FAILURE(Select(1));
    EXPECT_EQ(Control<QComboBox>("cbAdrIP")->currentText(), "127.0.0.133");
    EXPECT_EQ(Control<QLineEdit>("edSysName")->text(), "Secured unit");
    ASSERT_FALSE(Seam().Panel().DynMeas().empty());
    EXPECT_NE(Seam().Panel().DynMeas()[0].ValueEdit->text(), "???");
    EXPECT_TRUE(OnlySnmpv3Sent(capture, from));
  }
  // A rename goes out with the profile too, and the device holds it.
  const size_t from = capture.SentTo("127.0.0.133").size();
  TypeText(Control<QLineEdit>("edSysName"), "Renamed secured unit");
  QTest::keyClick(Control<QLineEdit>("edSysName"), Qt::Key_Return);
  EXPECT_TRUE(OnlySnmpv3Sent(capture, from));
  // Asks the device itself, past the window, for sysName.0; -Oqv prints the bare value, here a
  // quoted string and a line break.
  EXPECT_EQ(RunCommand("snmpget -v3 -l authPriv -u ops -a SHA-512 -A authpass123 -x AES -X privpass123 -Oqv "
                       "127.0.0.133 1.3.6.1.2.1.1.5.0"),
            "\"Renamed secured unit\"\n");
  // Puts the lab's name back, because the next test expects to read "Secured unit" from this
  // device.
  EXPECT_TRUE(RunCommand("snmpset -v3 -l authPriv -u ops -a SHA-512 -A authpass123 -x AES -X privpass123 -Oqv "
                         "127.0.0.133 1.3.6.1.2.1.1.5.0 s 'Secured unit'")
                  .find("Secured unit") != std::string::npos);
}

// With V3Only set, the device without an SNMPv3 profile must get no datagram at all, while the
// other one is read as usual.
TEST_F(ProfilesWindowTest, OnlySnmpv3KeepsADeviceWithoutAnSnmpv3ProfileUnasked) {
  UdpCapture capture;
  if (!capture.Unavailable().empty()) GTEST_SKIP() << capture.Unavailable();
  WriteProfiles("[SNMP]\r\nV3Only = true\r\n");
  WriteFileBytes(WorkingFile("QZprofiles.cfg"), kListHeader + "127.0.0.133\tsite\r\n");
  Start(SettingsFile("127.0.0.131", "127.0.0.133", "false", "200", "1"),
        kListHeader + "127.0.0.131\tPlain unit\tEast\tQZ120\tSNMP station vers. 1.06 \r\n" +
            "127.0.0.133\tSecured unit\tWest\tQZ300\tSNMP station vers. 1.06 \r\n");
  // Has to be checked before the wait below, since the halt puts its own message into the same
  // label.
  EXPECT_TRUE(Control<QLabel>("lbNotice")->text().contains("profile v1 is not used: SNMP/V3Only refuses SNMPv1 and SNMPv2c"))
      << Control<QLabel>("lbNotice")->text().toStdString();
  ASSERT_TRUE(WaitForStatus("state Halted", 10000));
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(),
            "Device at 127.0.0.131 cannot be asked: SNMP/V3Only is set and 127.0.0.131 was not found with an SNMPv3 "
            "profile (scan again)");
  EXPECT_TRUE(capture.SentTo("127.0.0.131").empty());
  EXPECT_EQ(FleetProfiles(),
            (std::map<std::string, std::string>{{"127.0.0.131", "not asked"}, {"127.0.0.133", "site"}}));
  const size_t from = capture.SentTo("127.0.0.133").size();
  // The halt belongs to the device shown, not to the window: picking the other row starts a fill
  // again.
  ASSERT_NO_FATAL_FAILURE(Select(1));
  EXPECT_EQ(Control<QLineEdit>("edSysName")->text(), "Secured unit");
  EXPECT_TRUE(OnlySnmpv3Sent(capture, from));
}

TEST_F(ProfilesWindowTest, RefusedCredentialsAndAnUnaskedDeviceAreStatesOfTheirOwn) {
  WriteProfiles("[SNMP]\r\nV3Only = true\r\n[Fleet]\r\nWatch = 1\r\nInterval = 3600\r\n");
  // Replaces the secrets just written. The wrong password has 12 characters, above the minimum of
  // 8, so the profile is accepted and it is the device that refuses it.
  WriteFileBytes(WorkingFile("QZsecrets.conf"), "[site]\r\nAuthPassword = wrongpass123\r\nPrivPassword = privpass123\r\n");
  WriteFileBytes(WorkingFile("QZprofiles.cfg"), kListHeader + "127.0.0.133\tsite\r\n");
  Start(SettingsFile("127.0.0.131", "127.0.0.133", "false", "200", "1"),
        kListHeader + "127.0.0.131\tPlain unit\tEast\tQZ120\tSNMP station vers. 1.06 \r\n" +
            "127.0.0.133\tSecured unit\tWest\tQZ300\tSNMP station vers. 1.06 \r\n");
  qz::app::TFleetWatch& fleet = Seam().Fleet();
  // The marks are read only after one whole cycle has passed over both devices.
  ASSERT_TRUE(WaitUntil([&] { return fleet.CyclesDone() >= 1; }));
  ASSERT_EQ(fleet.Rows().size(), 2u);
  EXPECT_EQ(fleet.Rows()[0].Mark, qz::app::TFleetMark::NotAsked);
  EXPECT_EQ(fleet.Rows()[1].Mark, qz::app::TFleetMark::CannotAsk);
  const qz::app::TFleetCounts counts = fleet.Counts();
  EXPECT_EQ(counts.Attention, 1) << "a device the settings keep unasked waits for nobody";
  // A refused password is still a reply, so the device does not count as silent.
  EXPECT_EQ(counts.Of(qz::app::TFleetMark::NoAnswer), 0);
  window_->findChild<QAction*>("itmFleet")->trigger();
  auto* table = Control<QTableView>("tvFleet");
  const QAbstractItemModel* model = table->model();
  EXPECT_EQ(model->index(0, qz::app::TFleetTableModel::State).data().toString(), "not asked");
  const QString refused = model->index(1, qz::app::TFleetTableModel::State).data().toString();
  EXPECT_EQ(refused, "cannot be asked: wrong authentication password");
  // Whole, beside its dot.
  EXPECT_GE(table->columnWidth(qz::app::TFleetTableModel::State), table->fontMetrics().horizontalAdvance(refused) + 14);
  EXPECT_EQ(Control<QLabel>("lbFleetSummary")->text(),
            "2 devices: 1 cannot be asked, 1 not asked; 1 needs attention");
}

// The Settings page edits the profiles: what cannot be used is said and
// nothing is kept; what is kept goes to the conf, its secrets to the
// secrets file, the owner's alone, and applies at once.
TEST_F(ProfilesWindowTest, TheSettingsPageKeepsProfilesAndTheirSecretsApart) {
  Start(SettingsFile("127.0.0.131", "127.0.0.133", "false", "200", "1"),
        kListHeader + "127.0.0.133\tSecured unit\tWest\tQZ300\tSNMP station vers. 1.06 \r\n");
  // No conf was written, so the profile list falls back to v1 alone.
  EXPECT_EQ(Control<QLineEdit>("edProfiles")->text(), "v1");
  // Every device asked with the settings' SNMPv1: no profile to name.
  EXPECT_EQ(FleetProfiles(), (std::map<std::string, std::string>{}));
  QTest::mouseClick(Control<QPushButton>("btProfiles"), Qt::LeftButton);
  auto* dialog = window_->findChild<QDialog*>("dlProfiles");
  ASSERT_TRUE(dialog && dialog->isVisible());
  const auto field = [&](const char* name) { return dialog->findChild<QLineEdit*>(name); };
  QTest::mouseClick(dialog->findChild<QPushButton*>("btAddProfile"), Qt::LeftButton);
  // Version, level and privacy protocol are left as the dialog offers them; the conf expected
  // below shows them as 3, authPriv and AES.
  field("edProfileName")->setText("site");
  field("edProfileUser")->setText("ops");
  dialog->findChild<QComboBox*>("cbProfileAuth")->setCurrentText("SHA-512");
  // Five characters, below the minimum of 8, so the first OK is refused.
  field("edProfileAuthPassword")->setText("short");
  field("edProfilePrivPassword")->setText("privpass123");
  const auto ok = [&] {
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  };
  ok();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->findChild<QLabel*>("lbProfilesProblem")->text(),
            "profile site is not used: the secrets file has no AuthPassword of at least 8 characters for it");
  EXPECT_FALSE(std::filesystem::exists(WorkingFile("QZsecrets.conf")));
  field("edProfileAuthPassword")->setText("authpass123");
  ok();
  // The dialog is looked up anew each time because closing may delete it; dialog, field and ok
  // must not be used after this point.
  ASSERT_TRUE(WaitUntil([&] {
    const auto* open = window_->findChild<QDialog*>("dlProfiles");
    return !open || !open->isVisible();
  }));
  const std::string conf = ReadFileBytes(WorkingFile("QZexplorer.conf"));
  EXPECT_NE(conf.find("[Profile site]\r\nVersion=3\r\nUser=ops\r\nLevel=authPriv\r\nAuth=SHA-512\r\nPriv=AES\r\n"),
            std::string::npos)
      << conf;
  // Both passwords end in pass123, so one search covers them.
  EXPECT_EQ(conf.find("pass123"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZsecrets.conf")),
            "[site]\r\nAuthPassword=authpass123\r\nPrivPassword=privpass123\r\n");
  // Masks out the owner's bits: 0600 & 0077 is 0, while a single group or other bit would remain.
  EXPECT_EQ(std::filesystem::status(WorkingFile("QZsecrets.conf")).permissions() &
                (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  EXPECT_EQ(Control<QLineEdit>("edProfiles")->text(), "v1, site");
  // With a second profile the column is shown, but the device stays on v1, as no scan has found it
  // with site.
  EXPECT_EQ(FleetProfiles(), (std::map<std::string, std::string>{{"127.0.0.133", "v1"}}));
  ASSERT_NE(Seam().Settings().Profiles.Named("site"), nullptr);
  EXPECT_EQ(Seam().Settings().Profiles.Named("site")->User.Auth, qz::snmp::TAuthProtocol::Sha512);
}
