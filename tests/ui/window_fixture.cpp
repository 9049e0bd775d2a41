/*
 * Runs the real main window in a scratch folder and lets a test act on it and wait for it. The
 * constructor enters the folder, Start writes the input files and opens the window, and the
 * destructor closes it and goes back. Start also has the status bar's texts recorded in
 * statusHistory_, where WaitForWork finds work that has already come and gone; Select builds on
 * that wait.
 */
#include "window_fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

namespace qz::test {

void TypeText(QLineEdit* edit, const QString& text) {
  // setText clears the modified flag, so the flag has to be set after it.
  edit->setText(text);
  edit->setModified(true);
}

WindowTest::WindowTest() : dir_("window"), previousDir_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir_.Path());
}

WindowTest::~WindowTest() {
  // Closed here and not with the members: statusHistory_ is declared after window_ and would be
  // gone before the window that appends to it.
  window_.reset();
  std::filesystem::current_path(previousDir_);
}

void WindowTest::Start(const std::optional<std::string>& settings, const std::optional<std::string>& deviceList,
                       bool withDeviceFiles) {
  if (settings) WriteFileBytes(dir_.File("QZexplorer.ini"), *settings);
  if (deviceList) WriteFileBytes(dir_.File("QZdevices.cfg"), *deviceList);
  if (withDeviceFiles)
    std::filesystem::copy(std::string(QZ_SOURCE_DIR) + "/DeviceFiles", dir_.File("DeviceFiles"));
  window_ = std::make_unique<app::TfrmMain>();
  statusHistory_.clear();
  statusSeen_ = 0;
  QObject::connect(window_->findChild<QStatusBar*>("sbState"), &QStatusBar::messageChanged,
                   [this](const QString& text) { statusHistory_ << text; });
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
}

bool WindowTest::WaitForStatus(const QString& text, int timeoutMs) {
  return WaitUntil([&] { return window_->findChild<QStatusBar*>("sbState")->currentMessage() == text; }, timeoutMs);
}

bool WindowTest::WaitForWork(const QString& workStatus, int timeoutMs) {
  qsizetype at = -1;
  // As the window says them in the language it is shown in.
  const auto shown = [](const QString& status) {
    return QCoreApplication::translate("qz::app::TfrmMain", status.toUtf8().constData());
  };
  const bool done = WaitUntil(
      [&] {
        // Searches from behind the last match: after a fill found at index 0 statusSeen_ is 1, so
        // that fill cannot satisfy the next wait.
        at = statusHistory_.indexOf(shown(workStatus), statusSeen_);
        return at >= 0 && window_->findChild<QStatusBar*>("sbState")->currentMessage() == shown("state Idle");
      },
      timeoutMs);
  if (done) statusSeen_ = at + 1;
  return done;
}

void WindowTest::Select(int row) {
  auto* addresses = window_->findChild<QComboBox*>("cbAdrIP");
  addresses->setCurrentIndex(row);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted by
  // hand.
  emit addresses->activated(row);
  ASSERT_TRUE(WaitForWork("state Fill data"));
}

bool WindowTest::WaitForHalt(int timeoutMs) {
  return WaitUntil([&] { return Seam().Work().State() == app::wsHalted; }, timeoutMs);
}

void WindowTest::ExpectHaltSaid(const QString& message) {
  EXPECT_EQ(Seam().Work().State(), app::wsHalted);
  EXPECT_EQ(Control<QTabWidget>("PageControl")->currentWidget(), Control<QWidget>("tsManage"));
  const auto* said = Control<QGroupBox>("gbControl")->findChild<QLabel*>("lbHalted");
  ASSERT_NE(said, nullptr);
  EXPECT_EQ(said->text(), message);
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(), message);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("|").toStdString();
}

}  // namespace qz::test
