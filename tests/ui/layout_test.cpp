// The window at the desktop fonts operators use, in each of its languages:
// every caption, value and list entry shown whole, the arrangement kept.
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTableView>

#include "console_screen.h"
#include "fleet_window.h"
#include "history_window.h"
#include "interface_translation.h"
#include "window_fixture.h"

using namespace qz::test;
namespace app = qz::app;

namespace {

constexpr char kLayoutLab[] = R"(
[127.0.0.240]
type = QZ300
firmware = SNMP station vers. 2.10
name = Main distribution
location = Substation 4, hall A, rack 12
set 1.3.6.1.4.1.98361.3.3.6.0 = 1420
set 1.3.6.1.4.1.98361.3.3.2.0 = 231
)";

const std::string kList = kListHeader + "127.0.0.240\tMain distribution\tSubstation 4, hall A, rack 12\tQZ300\tSNMP station vers. 2.10 \r\n";

// What of a widget its parent cuts off, or a sibling control covers.
std::string Clipping(const QWidget* widget) {
  const QWidget* parent = widget->parentWidget();
  if (!parent->rect().contains(widget->geometry()))
    return "outside its parent " + parent->objectName().toStdString();
  for (const QObject* other : parent->children()) {
    const auto* sibling = qobject_cast<const QWidget*>(other);
    if (!sibling || sibling == widget || !sibling->isVisible() || qobject_cast<const QLabel*>(sibling)) continue;
    if (qobject_cast<const QGroupBox*>(sibling) || !sibling->geometry().intersects(widget->geometry())) continue;
    return "under " + sibling->objectName().toStdString();
  }
  return "";
}

// Whether text, drawn in widget's font, fits a width.
bool Fits(const QWidget* widget, QString text, int width) {
  text.remove('&');  // a mnemonic's marker is not drawn
  return widget->fontMetrics().horizontalAdvance(text) <= width;
}

// The width a combo box shows its current text in.
int FieldWidth(const QComboBox* combo) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
}

// Each text of top's visible widgets that is cut, elided or covered: what
// the operator would not read whole, named by widget and text.
std::vector<std::string> CutTexts(const QWidget* top) {
  std::vector<std::string> cut;
  const auto note = [&](const QWidget* widget, const QString& text, const std::string& how) {
    cut.push_back(widget->objectName().toStdString() + " '" + text.toStdString() + "' " + how);
  };
  for (const QWidget* widget : top->findChildren<QWidget*>()) {
    if (!widget->isVisible() || widget->parentWidget()->inherits("QStatusBar")) continue;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      if (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull()) continue;
      if (label->width() < label->sizeHint().width()) note(label, label->text(), "is cut");
      if (const std::string clipping = Clipping(label); !clipping.empty()) note(label, label->text(), clipping);
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
      if (edit->isReadOnly() && edit->text().endsWith(QChar(0x2026))) note(edit, edit->toolTip(), "is elided");
    } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
      // The choices of a parameter may be longer than their box: it elides them and shows them whole as tooltip.
      if (combo->currentText().isEmpty() || combo->inherits("TChoiceBox")) continue;
      if (!Fits(combo, combo->currentText(), FieldWidth(combo))) note(combo, combo->currentText(), "is wider than its box");
    } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      if (!button->text().isEmpty() && !Fits(button, button->text(), inside.width()))
        note(button, button->text(), "is wider than its button");
    } else if (const auto* check = qobject_cast<const QCheckBox*>(widget)) {
      QStyleOptionButton option;
      option.initFrom(check);
      const QRect inside = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
      if (!Fits(check, check->text(), inside.width())) note(check, check->text(), "is wider than its box");
    } else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
      if (!Fits(box, box->title(), box->width())) note(box, box->title(), "is wider than its group");
    } else if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
      if (header->orientation() != Qt::Horizontal || !header->model()) continue;
      const int padding = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
      for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section) || section == header->count() - 1) continue;
        const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
        if (!Fits(header, text, header->sectionSize(section) - padding))
          note(header->parentWidget(), text, "is wider than its column");
      }
    }
  }
  return cut;
}

// The desktop's font, or one a style sheet sets (the application's font
// then stays as it was).
struct FontChoice {
  int Points;
  bool ByStyleSheet;
};

class LayoutTest : public WithSuiteLab<kLayoutLab, WindowTest>,
                   public ::testing::WithParamInterface<std::tuple<app::TInterfaceLanguage, FontChoice>> {
 protected:
  void UseFont(FontChoice choice) {
    if (choice.ByStyleSheet) {
      qApp->setStyleSheet(QString("* { font-family: \"DejaVu Sans\"; font-size: %1pt; }").arg(choice.Points));
      return;
    }
    QFont font("DejaVu Sans");
    font.setPointSize(choice.Points);
    QApplication::setFont(font);
  }
  void TearDown() override {
    window_.reset();
    translation_.reset();
    qApp->setStyleSheet({});
    QApplication::setFont(font_);
  }
  QFont font_ = QApplication::font();
  std::unique_ptr<app::TInterfaceTranslation> translation_ =
      std::make_unique<app::TInterfaceTranslation>(std::get<0>(GetParam()));
};

}  // namespace

std::string LanguageAndPoints(const ::testing::TestParamInfo<LayoutTest::ParamType>& info) {
  const FontChoice font = std::get<1>(info.param);
  return std::string(std::get<0>(info.param) == app::TInterfaceLanguage::Russian ? "ru" : "en") +
         std::to_string(font.Points) + (font.ByStyleSheet ? "ptStyleSheet" : "pt");
}

TEST_P(LayoutTest, EveryTextIsShownWhole) {
  UseFont(std::get<1>(GetParam()));
  // More ranges: the Settings page says how many beside Stop IP.
  WriteFileBytes(WorkingFile("QZexplorer.conf"), "[Scan]\r\nRanges = 127.0.0.241, 127.0.0.242-127.0.0.250\r\n");
  Start(SettingsFile("127.0.0.240", "127.0.0.240"), kList, true);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  ASSERT_FALSE(Control<QLabel>("lbMoreRanges")->text().isEmpty());
  for (QWidget* page : {Control<QWidget>("tsManage"), Control<QWidget>("tsTelnet"), Control<QWidget>("tsSettings")}) {
    Control<QTabWidget>("PageControl")->setCurrentWidget(page);
    QApplication::processEvents();
    EXPECT_EQ(CutTexts(window_.get()), std::vector<std::string>{}) << page->objectName().toStdString();
  }
  // Each code page's and language's name fits its box, not only the one chosen.
  for (const char* name : {"cbCodePage", "cbLanguage"}) {
    auto* choices = Control<QComboBox>(name);
    for (int i = 0; i < choices->count(); ++i)
      EXPECT_LE(choices->fontMetrics().horizontalAdvance(choices->itemText(i)), FieldWidth(choices))
          << choices->itemText(i).toStdString();
  }
  // The status bar's texts have their height.
  const auto* bar = Control<QStatusBar>("sbState");
  EXPECT_GE(bar->contentsRect().height(), bar->fontMetrics().height());
  for (const QLabel* label : bar->findChildren<QLabel*>()) {
    if (!label->isVisible()) continue;
    EXPECT_GE(label->height(), label->fontMetrics().height()) << label->objectName().toStdString();
  }
  // The window grows with the font, never below its usual size.
  EXPECT_GE(window_->findChild<QWidget*>("client")->width(), 652);
}

TEST_P(LayoutTest, TheOtherWindowsShowTheirTextsWhole) {
  UseFont(std::get<1>(GetParam()));
  // A credential profile in use: the Fleet window shows each device's.
  WriteFileBytes(WorkingFile("QZexplorer.conf"), "[SNMP]\r\nProfiles = v1, site\r\n[Profile site]\r\nVersion = 2c\r\n");
  WriteFileBytes(WorkingFile("QZsecrets.conf"), "[site]\r\nCommunity = sitewide\r\n");
  std::filesystem::permissions(WorkingFile("QZsecrets.conf"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  Start(SettingsFile("127.0.0.240", "127.0.0.240"), kList, true);
  ASSERT_TRUE(WaitForWork("state Fill data"));
  Seam().FlushHistory();
  for (const char* action : {"itmFleet", "itmEvents", "itmHistory"}) window_->findChild<QAction*>(action)->trigger();
  auto* history = window_->findChild<app::THistoryWindow*>("frmHistory");
  ASSERT_NE(history, nullptr);
  // The device's name is in its box and its plot drawn.
  ASSERT_TRUE(WaitUntil(
      [&] { return !history->Loading() && !history->findChild<QComboBox*>("cbHistoryDevice")->currentText().isEmpty(); },
      10000));
  // The profile editor with every row an SNMPv3 profile has.
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  Control<QPushButton>("btProfiles")->click();
  auto* profiles = window_->findChild<QDialog*>("dlProfiles");
  ASSERT_NE(profiles, nullptr);
  profiles->findChild<QPushButton*>("btAddProfile")->click();
  profiles->findChild<QComboBox*>("cbProfileVersion")->setCurrentText("SNMPv3");
  profiles->findChild<QComboBox*>("cbProfileLevel")->setCurrentText("authPriv");
  QApplication::processEvents();
  for (const char* name : {"FleetWindow", "EventsWindow", "frmHistory", "dlProfiles"}) {
    const QWidget* other = window_->findChild<QWidget*>(name);
    ASSERT_TRUE(other && other->isVisible()) << name;
    EXPECT_EQ(CutTexts(other), std::vector<std::string>{}) << name;
  }
  // The fleet's name and location shown whole in their columns.
  const auto* fleet = window_->findChild<QTableView*>("tvFleet");
  ASSERT_NE(fleet, nullptr);
  for (const int column : {app::TFleetTableModel::Name, app::TFleetTableModel::Location}) {
    const QString text = fleet->model()->index(0, column).data().toString();
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(Fits(fleet, text, fleet->columnWidth(column) - 2 * fleet->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 2))
        << text.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(, LayoutTest,
                         ::testing::Combine(::testing::Values(app::TInterfaceLanguage::English,
                                                              app::TInterfaceLanguage::Russian),
                                            ::testing::Values(FontChoice{9, false}, FontChoice{10, false},
                                                              FontChoice{11, false}, FontChoice{12, false},
                                                              FontChoice{12, true})),
                         LanguageAndPoints);

TEST_F(WindowTest, TheUsualWindowFitsA1280By800Screen) {
  Start(SettingsFile("127.0.0.1", "127.0.0.1"));
  EXPECT_LE(window_->frameGeometry().width(), 1280);
  EXPECT_LE(window_->sizeHint().height() + 40, 800);  // a title bar's worth left
}

// A larger window gives the pages and the console the room, and the console
// takes more lines; what is below the pages stays below them, whole.
TEST_F(WindowTest, TheWindowGrowsAndTheConsoleWithIt) {
  Start(SettingsFile("127.0.0.1", "127.0.0.1"));
  auto* pages = Control<QTabWidget>("PageControl");
  auto* console = Control<TConsoleScreen>("mmScreen");
  auto* info = Control<QGroupBox>("gbDevInfo");
  const QSize pagesBefore = pages->size();
  const QSize consoleLines = console->SizeInCharacters();
  const int infoBelow = info->y() - pages->geometry().bottom();
  pages->setCurrentWidget(Control<QWidget>("tsTelnet"));
  window_->resize(window_->size() + QSize(200, 150));
  QApplication::processEvents();
  EXPECT_EQ(pages->size(), pagesBefore + QSize(200, 150));
  EXPECT_GT(console->SizeInCharacters().height(), consoleLines.height() + 5);
  EXPECT_EQ(info->y() - pages->geometry().bottom(), infoBelow);
  EXPECT_LE(Control<QStatusBar>("sbState")->geometry().bottom(), Control<QWidget>("client")->height());
  // Smaller than laid out, the window scrolls its content, which keeps its size.
  window_->resize(400, 300);
  QApplication::processEvents();
  EXPECT_EQ(pages->size(), pagesBefore);
  EXPECT_TRUE(Control<QScrollArea>("scClient")->verticalScrollBar()->isVisible());
}
