// The window in each of its languages: today's English texts byte for byte,
// the Russian ones where the Russian translation is chosen, the choice kept
// for the next start, and Qt's own texts in the same language.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "conf_file.h"
#include "core_text.h"
#include "counted_text.h"
#include "fleet_watch.h"
#include "interface_translation.h"
#include "scan.h"
#include "trap.h"
#include "window_fixture.h"

using namespace qz::test;
namespace app = qz::app;

namespace {

// One row per control, holding the exact text expected in each language. The texts are compared as
// UTF-8 bytes, so a changed space or ampersand fails the row.
struct TShownText {
  const char* Control;  // object name; a tab by "PageControl/<index>"
  const char* English;
  const char* Russian;
};

// The spaces around the group titles and the & mnemonics of the menus belong to the texts. The
// cbLanguage row names the combo's current entry, so it holds only while the settings the test
// starts with leave the language to the system. "Telnet" reads the same in both languages.
const TShownText kShownTexts[] = {
    {"PageControl/0", "Manage", "Управление"},
    {"PageControl/1", "Telnet", "Telnet"},
    {"PageControl/2", "Settings", "Настройки"},
    {"gbDevSel", " Select device ", " Выбор устройства "},
    {"edFindDevice", "Find device", "Найти устройство"},
    {"gbDevInfo", " Device info ", " Об устройстве "},
    {"mnuFile", "&File", "&Файл"},
    {"itmRestore", "&Restore previous device list", "&Восстановить прежний список устройств"},
    {"mnuView", "&View", "&Вид"},
    {"itmHistory", "&History", "&История"},
    {"itmFleet", "&Fleet", "&Парк"},
    {"mnuHelp", "&Help", "&Справка"},
    {"gbSNMPmib", " SNMP objects ", " Объекты SNMP "},
    {"gbControl", " Device Control ", " Управление устройством "},
    {"gbMeas", " Measured values ", " Измеряемые величины "},
    {"btTelnet", "Connect", "Подключить"},
    {"gbSysConfig", " System configuration ", " Настройка системы "},
    {"cbStartupScan", "Scan on startup", "Сканировать при запуске"},
    {"btScan", "Scan", "Сканировать"},
    {"gbSNMP", " SNMP settings ", " Настройки SNMP "},
    {"cbPing", "Ping devices", "Пинг устройств"},
    {"btProfiles", "Edit...", "Изменить..."},
    {"cbLanguage", "As the system", "Как в системе"},
    {"btSaveSettings", "Save Settings", "Сохранить"},
};

// Each TEST_P on this fixture runs once per language. The translation is a member, so it exists
// before the test body calls Start and the window's texts are made with it in place. Tests that
// need no window leave Start out and use the translation alone.
class TranslationTest : public WindowTest, public ::testing::WithParamInterface<app::TInterfaceLanguage> {
 protected:
  // The window has to go before the translation it was built under. Left to the destructors the
  // order would be the reverse, because this class's members are destroyed before window_, which
  // belongs to the base.
  void TearDown() override {
    window_.reset();
    translation_.reset();
  }
  // What the control shows: its caption, title or placeholder.
  QString ShownText(const QString& control) const {
    // A tab's caption belongs to the tab widget, not to the page, so it is asked for by index:
    // "PageControl/2" gives section 1, "2", and so tabText(2), "Settings" in English.
    if (control.startsWith("PageControl/"))
      return Control<QTabWidget>("PageControl")->tabText(control.section('/', 1).toInt());
    // Looked up as a plain QObject because menus and actions are named here as well as widgets.
    // None of the classes tried below derives from another, so the order of the casts does not
    // matter. A name that is not found gives null, which passes through every cast to the failure
    // at the end.
    QObject* object = window_->findChild<QObject*>(control);
    if (auto* group = qobject_cast<QGroupBox*>(object)) return group->title();
    if (auto* button = qobject_cast<QAbstractButton*>(object)) return button->text();
    if (auto* menu = qobject_cast<QMenu*>(object)) return menu->title();
    if (auto* action = qobject_cast<QAction*>(object)) return action->text();
    if (auto* combo = qobject_cast<QComboBox*>(object)) return combo->currentText();
    // The placeholder and not the typed text: the search field's caption is the hint it shows
    // while empty.
    if (auto* edit = qobject_cast<QLineEdit*>(object)) return edit->placeholderText();
    // Also reached by a control of a type not handled above. ADD_FAILURE is used because an ASSERT
    // cannot stand in a function that returns a value; the empty string returned then fails the
    // caller's comparison too.
    ADD_FAILURE() << "no control " << control.toStdString();
    return {};
  }
  // GetParam() may be called this early: googletest sets the parameter before it constructs the
  // fixture.
  std::unique_ptr<app::TInterfaceTranslation> translation_ =
      std::make_unique<app::TInterfaceTranslation>(GetParam());
};

}  // namespace

// The rows are checked with EXPECT, so one run reports each wrong text by its control's name
// instead of stopping at the first.
TEST_P(TranslationTest, EachPageShowsTheTextsOfItsLanguage) {
  Start(SettingsFile("127.0.0.1", "127.0.0.1"));
  const bool russian = GetParam() == app::TInterfaceLanguage::Russian;
  for (const TShownText& shown : kShownTexts)
    EXPECT_EQ(ShownText(shown.Control).toStdString(), russian ? shown.Russian : shown.English) << shown.Control;
  // Qt's own buttons and dialogs speak the same language (Debian's Qt translations).
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), russian ? "Отмена" : "Cancel");
}

// F1 opens the manual in the window's language; the Help menu offers both.
TEST_P(TranslationTest, F1OpensTheManualOfTheWindowsLanguage) {
  Start(SettingsFile("127.0.0.1", "127.0.0.1"));
  const bool russian = GetParam() == app::TInterfaceLanguage::Russian;
  auto* ownLanguage = window_->findChild<QAction*>(russian ? "itmRussian" : "itmEnglish");
  auto* otherLanguage = window_->findChild<QAction*>(russian ? "itmEnglish" : "itmRussian");
  ASSERT_NE(ownLanguage, nullptr);
  ASSERT_NE(otherLanguage, nullptr);
  // Only one of the two items may hold F1. Qt treats a key shared by two enabled actions as
  // ambiguous and triggers neither, so the other manual stays reachable from the menu without a
  // shortcut.
  EXPECT_EQ(ownLanguage->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_TRUE(otherLanguage->shortcut().isEmpty());
  EXPECT_TRUE(otherLanguage->isEnabled());
}

TEST_P(TranslationTest, CountsTakeTheLanguagesPluralForms) {
  struct TCase {
    uint64_t Count;
    const char* English;
    const char* Russian;
  };
  // Russian chooses among three forms by the last digits: 1 and 21 take the first, 2 and 104 the
  // second, 0, 5 and 11 the third. 11 is here because it ends in 1 and still does not take the
  // form of 1. English needs only two forms, with 0 counted as plural.
  const TCase cases[] = {{0, "0 devices", "0 устройств"},     {1, "1 device", "1 устройство"},
                         {2, "2 devices", "2 устройства"},    {5, "5 devices", "5 устройств"},
                         {11, "11 devices", "11 устройств"},  {21, "21 devices", "21 устройство"},
                         {104, "104 devices", "104 устройства"}};
  const bool russian = GetParam() == app::TInterfaceLanguage::Russian;
  for (const TCase& c : cases)
    EXPECT_EQ(app::CountedText(c.Count, app::TCountedNoun::Device).toStdString(), russian ? c.Russian : c.English);
  EXPECT_EQ(app::CountedText(1, app::TCountedNoun::Write).toStdString(), russian ? "1 запись" : "1 write");
}

// Covers the tests defined further down as well, since googletest expands the parameters only when
// the program starts. With the empty prefix a test's name ends in just /en or /ru.
INSTANTIATE_TEST_SUITE_P(, TranslationTest,
                         ::testing::Values(app::TInterfaceLanguage::English, app::TInterfaceLanguage::Russian),
                         [](const auto& language) {
                           // The suffixes must be unique within the suite, so a third language
                           // needs a branch of its own here; as written it would be named "en"
                           // too.
                           return language.param == app::TInterfaceLanguage::Russian ? "ru" : "en";
                         });

// The texts arrive composed in English with their values already in them, so CoreText has to
// recognise the pattern and carry the values over. No window is needed for that.
TEST_P(TranslationTest, TextsOfTheModulesBelowTheWindowAreShownInItsLanguageLineByLine) {
  const bool russian = GetParam() == app::TInterfaceLanguage::Russian;
  struct TCase {
    std::string Text;
    const char* Russian;
  };
  // The values must come through untouched: the profile name a%2 holds what looks like a
  // placeholder, and filling the translation one value after another could put the version in its
  // place. The last three rows must come back unchanged in both languages: a pattern lacking its
  // address, a device's own sentence that merely contains a known word, and the empty text.
  const TCase cases[] = {
      {"Socket Error # 10061\r\nConnection refused.", "Ошибка сокета № 10061\r\nВ соединении отказано."},
      {"wrong privacy password", "неверный пароль шифрования"},
      {"the device refused the value (badValue)", "устройство отвергло значение (badValue)"},
      {"no answer to the write: is the write community right?", "нет ответа на запись: верно ли сообщество записи?"},
      {"SNMP/V3Only is set and 127.0.0.9 was not found with an SNMPv3 profile (scan again)",
       "задан SNMP/V3Only, а 127.0.0.9 не найдено с профилем SNMPv3 (просканируйте снова)"},
      {"no answer from 127.0.0.41", "нет ответа от 127.0.0.41"},
      {"'12x' is not a valid integer value", "'12x' — недопустимое целое значение"},
      {"profile site is not used: there is no [Profile site] section",
       "профиль site не используется: нет раздела [Profile site]"},
      {"profile a%2 is not used: Version=4 is not 1, 2c or 3", "профиль a%2 не используется: Version=4 — не 1, 2c и не 3"},
      {"Limits/QZ300/Temp., C: \"x..\" is not low..high", "Limits/QZ300/Temp., C: «x..» — не вида нижний..верхний"},
      {"no answer from ", "no answer from "},
      {"a device's own words (badValue) and more", "a device's own words (badValue) and more"},
      {"", ""}};
  for (const TCase& c : cases)
    EXPECT_EQ(app::CoreText(c.Text).toStdString(), russian ? c.Russian : c.Text) << c.Text;
}

TEST_P(TranslationTest, TheScanSaysEachChangeOfTheListInTheWindowsLanguage) {
  Start(SettingsFile("127.0.0.1", "127.0.0.1"));
  const bool russian = GetParam() == app::TInterfaceLanguage::Russian;
  // Shown and looked at before the catcher answers it: no event is handled in between.
  Seam().ShowScanSummary({{"10.0.0.1", "Rack", "Hall", "QZ120", "x"}, {"10.0.0.2", "Gone", "Cellar", "QZ50", "y"}},
                         {{"10.0.0.1", "Rack 2", "Hall", "QZ120", "x"}, {"10.0.0.3", "Fresh", "Store", "QZ50", "z"}});
  // The box can be found at once because ShowScanSummary returns with it open.
  auto* box = window_->findChild<QMessageBox*>("scanSummary");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->informativeText().toStdString(), russian ? "3 изменения" : "3 changes");
  EXPECT_EQ(box->findChild<QPlainTextEdit*>("scanChanges")->toPlainText().toStdString(),
            russian ? "Изменилось: 10.0.0.1 имя «Rack» -> «Rack 2»\n"
                      "Новое: 10.0.0.3 «Fresh» в «Store» (QZ50)\n"
                      "Пропало: 10.0.0.2 «Gone» в «Cellar» (QZ50)"
                    : "Changed: 10.0.0.1 name \"Rack\" -> \"Rack 2\"\n"
                      "New: 10.0.0.3 \"Fresh\" at \"Store\" (QZ50)\n"
                      "Missing: 10.0.0.2 \"Gone\" at \"Cellar\" (QZ50)");
  using TKind = app::TListChange::TKind;
  // The kinds alone are enough for the summary, so the device entries stay empty. The two Missing
  // entries are added up into one count, and only the first count carries the noun.
  const std::vector<app::TListChange> changes = {{TKind::Missing, {}, {}}, {TKind::Missing, {}, {}}, {TKind::New, {}, {}},
                                                 {TKind::Changed, {}, {}}};
  EXPECT_EQ(app::TScan::ChangeWordsShown(changes).toStdString(),
            russian ? "2 устройства пропали, 1 новое, 1 изменилось" : "2 devices gone, 1 new, 1 changed");
}

TEST_P(TranslationTest, TheFleetSaysWhatChangedInTheWindowsLanguageAndOnChangeInEnglish) {
  using TKind = app::TChangePart::TKind;
  app::TFleetChange change;
  // After the kind come the object, its value and its limits, as far as the kind uses them:
  // "Temp., C", "46.1" and "-10..45" become "Temp., C 46.1 outside -10..45". CannotAsk carries a
  // reason in English, which has to be translated along with the words around it.
  change.Parts = {{TKind::AnswersAgain, {}, {}, {}},
                  {TKind::LedOn, "Mains A", {}, {}},
                  {TKind::LedOff, "Door", {}, {}},
                  {TKind::LedUnknown, "Fuse 2", {}, {}},
                  {TKind::OutsideLimits, "Temp., C", "46.1", "-10..45"},
                  {TKind::NoDescription, {}, {}, {}},
                  {TKind::CannotAsk, "wrong authentication password", {}, {}}};
  // Serves twice: as the shown text in the English run, and in both runs as the text ChangeWords
  // must give.
  const std::string english =
      "answers again, Mains A on, Door off, Fuse 2 state unknown, Temp., C 46.1 outside -10..45, no description file, "
      "cannot be asked: wrong authentication password";
  // An alarm LED that comes on is an alarm, not a thing switched on.
  EXPECT_EQ(app::ChangeShown(change).toStdString(),
            GetParam() == app::TInterfaceLanguage::Russian
                ? "снова отвечает, Mains A: авария, Door: норма, Fuse 2: состояние неизвестно, Temp., C 46.1 вне "
                  "-10..45, нет файла описания, опрос невозможен: неверный пароль аутентификации"
                : english);
  // What the OnChange program is given stays the same in every language.
  EXPECT_EQ(app::ChangeWords(change), english);
}

// The protocol's names stay as they are; the words around them are the window's.
TEST_P(TranslationTest, ATrapIsNamedInTheWindowsLanguageAndKeptInEnglish) {
  qz::snmp::TTrap trap;
  // In SNMPv1 generic trap 6 is enterpriseSpecific, the one kind whose meaning lies in the
  // specific number and the enterprise, so both appear in the name.
  trap.Generic = 6;
  trap.Specific = 17;
  trap.Enterprise = "1.3.6.1.4.1.98361";
  const std::string english = "enterpriseSpecific 17 of 1.3.6.1.4.1.98361";
  EXPECT_EQ(qz::snmp::TrapName(trap, app::SaidInWindow),
            GetParam() == app::TInterfaceLanguage::Russian ? "enterpriseSpecific 17 предприятия 1.3.6.1.4.1.98361" : english);
  EXPECT_EQ(qz::snmp::TrapName(trap), english);
  // Specific and Enterprise keep their values from above, and the name must now ignore them:
  // generic 2 is linkDown whatever they hold. No words surround the protocol's name, so it is the
  // same in both languages.
  trap.Generic = 2;
  EXPECT_EQ(qz::snmp::TrapName(trap, app::SaidInWindow), "linkDown");
}

// Uses WindowTest directly, so it runs once and not per language.
TEST_F(WindowTest, TheLanguageChosenIsKeptForTheNextStart) {
  Start(SettingsFile("127.0.0.1", "127.0.0.1"));
  auto* languages = Control<QComboBox>("cbLanguage");
  EXPECT_EQ(languages->currentData().toString(), "system");
  // Entries are found by their data and not by their captions, which depend on the language.
  languages->setCurrentIndex(languages->findData("ru"));
  // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
  // user, so the test emits it itself.
  emit languages->activated(languages->currentIndex());
  EXPECT_EQ(Control<QLabel>("lbNotice")->text(), "The interface language changes at the next start");
  // The window goes on in its language; the next start reads the choice.
  EXPECT_EQ(Control<QTabWidget>("PageControl")->tabText(0), "Manage");
  // The key is expected directly under its section header, with the CRLF line ends of the conf.
  EXPECT_NE(ReadFileBytes(WorkingFile("QZexplorer.conf")).find("[Interface]\r\nLanguage=ru"), std::string::npos);
  EXPECT_EQ(app::InterfaceLanguageOfConf(WorkingFile("QZexplorer.conf")), app::TInterfaceLanguage::Russian);
  // A second choice must take the place of the first: if ru were still what is read from the conf,
  // the last check would fail.
  languages->setCurrentIndex(languages->findData("en"));
  emit languages->activated(languages->currentIndex());
  EXPECT_EQ(app::InterfaceLanguageOfConf(WorkingFile("QZexplorer.conf")), app::TInterfaceLanguage::English);
}
