// Start-up, settings, work states and the page rules, through the real window.
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "ip_edit.h"
#include "led.h"
#include "net.h"
#include "window_fixture.h"

using namespace qz::test;
using qz::app::wsFillData;
using qz::app::wsHalted;
using qz::app::wsIdle;
using qz::app::wsScan;

namespace {
// The nine lines of the settings file, in order: start address, stop address, start-up scan flag,
// read community, write community, SNMP time-out in ms, retry count, ping flag, ping time-out in
// ms. The tests compare the file byte for byte, so the order and the CRLF after each line, the
// last one included, are part of the format.
const char* kDefaults =
    "192.168.1.90\r\n192.168.1.100\r\nfalse\r\nkelvor\r\nstranix\r\n100\r\n2\r\nfalse\r\n100\r\n";
}

// No settings text is handed to Start, so the file found afterwards must be the program's own
// work. The checks then follow the same defaults into the controls, the parsed settings and the
// global SNMP request, which must agree with one another.
TEST_F(WindowTest, FirstStartInAnEmptyFolderWritesTheDefaults) {
  Start(std::nullopt);
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.ini")), kDefaults);
  EXPECT_EQ(Control<QTabWidget>("PageControl")->currentWidget(), Control<QWidget>("tsSettings"));
  EXPECT_FALSE(Control<QGroupBox>("gbDevInfo")->isVisible());
  EXPECT_TRUE(Control<QGroupBox>("gbDevSel")->isVisible());
  // With no device listed, the page says what to do.
  EXPECT_TRUE(Control<QLabel>("lbFirstStart")->isVisible());
  EXPECT_TRUE(Control<QLabel>("lbFirstStart")->text().contains("Scan"));
  EXPECT_TRUE(WaitForStatus("state Idle"));
  EXPECT_EQ(Seam().Settings().StartIPValue, 3232235866u);
  EXPECT_EQ(Control<TIPEdit>("edStartIP")->Text(), "192.168.1.90");
  EXPECT_EQ(window_->windowTitle(), "QZ Explorer Vers.1 .0 .0");
  EXPECT_TRUE(Control<QTimer>("Timer")->isActive());
  EXPECT_EQ(Control<QTimer>("Timer")->interval(), 1000);
  EXPECT_TRUE(Control<TLed>("Led1")->LedOn());
  EXPECT_FALSE(Control<TLed>("Led2")->LedOn());
  EXPECT_FALSE(Control<QLineEdit>("edPing")->isVisible());
  // The request object is global and outlives a window, so these checks show that start-up has
  // loaded it from the settings and not only filled the boxes.
  EXPECT_EQ(qz::snmp::SnmpRequest.Community, "kelvor");
  EXPECT_EQ(qz::snmp::SnmpRequest.TimeOut, 100);
  EXPECT_EQ(qz::snmp::SnmpRequest.RetryCount, 2);
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

// Leaving a field is what stores it. The start address is typed and then left, so it reaches the
// file; the read community is changed from code and never had the focus, so the file still says
// kelvor. The retry count of 3 is there because the spin box stores its value on change, without
// being left.
TEST_F(WindowTest, LeavingStartIPWithAValidAddressWritesAllNineLines) {
  Start(SettingsFile("127.0.0.1", "127.0.0.2"));
  Control<QSpinBox>("seRetryCount")->setValue(3);
  // The address control is made of four octet fields, so the focus has to go to one of them.
  // Without it the later move to the button would not count as leaving the address.
  Control<TIPEdit>("edStartIP")->OctetField(0)->setFocus();
  Control<TIPEdit>("edStartIP")->SetText("10.1.2.3");
  Control<QLineEdit>("edReadComm")->setText("changed but not left");
  Control<QPushButton>("btSaveSettings")->setFocus();
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.ini")),
            "10.1.2.3\r\n127.0.0.2\r\nfalse\r\nkelvor\r\nstranix\r\n100\r\n3\r\nfalse\r\n100\r\n");
  EXPECT_EQ(Seam().Settings().StartIPValue, 0x0A010203u);
}

// A refused address must change nothing: the text in the settings, its numeric form and the file
// all keep 127.0.0.1. Emptying the last octet makes the control's text "127.0.0.", and the message
// quotes it exactly so, with the trailing dot.
TEST_F(WindowTest, InvalidStartIPIsRefusedWithAMessage) {
  Start(SettingsFile("127.0.0.1", "127.0.0.2"));
  Control<TIPEdit>("edStartIP")->OctetField(0)->setFocus();
  Control<TIPEdit>("edStartIP")->OctetField(3)->setText("");
  Control<QPushButton>("btSaveSettings")->setFocus();
  // The message is polled for instead of being read at once, so the check does not depend on it
  // being up when setFocus returns.
  ASSERT_TRUE(WaitUntil([&] { return messages_.Texts().contains("127.0.0. is not valid IP address !"); }));
  EXPECT_EQ(Seam().Settings().Settings.StartIP, "127.0.0.1");
  EXPECT_EQ(Seam().Settings().StartIPValue, 0x7F000001u);
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.ini")), SettingsFile("127.0.0.1", "127.0.0.2"));
}

// Both time-out fields go through the same keys. From "100" with the cursor at the end, "a5-b."
// lets only the 5 through and gives "1005"; Backspace gives "100"; Left and Delete remove the last
// 0 and give "10"; Ctrl+A and "250" replace the whole text.
TEST_F(WindowTest, TimeOutFieldsTakeDigitsAndTheEditingKeys) {
  Start(SettingsFile("127.0.0.1", "127.0.0.2"));
  for (QLineEdit* field : {Control<QLineEdit>("edSNMPTimeOut"), Control<QLineEdit>("edPingTimeOut")}) {
    field->setFocus();
    // The cursor goes to the end without selecting, so the typed digit is added to "100" and does
    // not replace it.
    field->end(false);
    QTest::keyClicks(field, "a5-b.");
    EXPECT_EQ(field->text(), "1005");
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "100");
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), "10");
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "250");
    EXPECT_EQ(field->text(), "250");
  }
  // The SNMP field was already left when the loop moved on to the ping field; this move leaves the
  // ping field, so both values are stored by now.
  Control<QPushButton>("btSaveSettings")->setFocus();
  EXPECT_EQ(Seam().Settings().SNMPTimeOutValue, 250);
  EXPECT_EQ(Seam().Settings().PingTimeOutValue, 250);
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.ini")),
            SettingsFile("127.0.0.1", "127.0.0.2", "false", "250", "2", "false", "250"));
}

// An empty box fails the conversion to a number, and the last good value of 100 stays in force.
TEST_F(WindowTest, EmptyTimeOutIsAConversionErrorAndNotSaved) {
  Start(SettingsFile("127.0.0.1", "127.0.0.2"));
  Control<QLineEdit>("edSNMPTimeOut")->setFocus();
  Control<QLineEdit>("edSNMPTimeOut")->clear();
  Control<QPushButton>("btSaveSettings")->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); }));
  EXPECT_EQ(messages_.Texts().first(), "'' is not a valid integer value");
  EXPECT_EQ(Seam().Settings().SNMPTimeOutValue, 100);
  // Changing the retry count causes a save of all lines while the time-out box is still in error.
  // The file must then hold the stored 100, not the empty text.
  Control<QSpinBox>("seRetryCount")->setValue(4);
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.ini")),
            SettingsFile("127.0.0.1", "127.0.0.2", "false", "100", "4"));
}

// The flag lines are compared as they stand: no case folding, no trimming, no synonyms. Each text
// is given to both flags at once, and the idle state shows that no start-up scan was begun by a
// near miss such as "True".
TEST_F(WindowTest, OnlyExactTrueSetsAFlag) {
  for (const char* text : {"True", "TRUE", " true", "yes"}) {
    Start(SettingsFile("127.0.0.1", "127.0.0.1", text, "100", "2", text));
    EXPECT_FALSE(Control<QCheckBox>("cbStartupScan")->isChecked()) << text;
    EXPECT_FALSE(Control<QCheckBox>("cbPing")->isChecked()) << text;
    EXPECT_EQ(Seam().Work().State(), wsIdle) << text;
  }
  Start(SettingsFile("127.0.0.1", "127.0.0.1", "false", "100", "2", "true"));
  EXPECT_TRUE(Control<QCheckBox>("cbPing")->isChecked());
  // isHidden looks at the field's own flag, so the answer does not depend on whether the page or
  // group around it is being shown.
  EXPECT_FALSE(Control<QLineEdit>("edPing")->isHidden());
}

// The fourth argument is the SNMP time-out, so "abc" lands on the sixth line of the file. The
// error must not stop start-up halfway: the timer has to be active and really ticking, and the
// state has to settle to idle.
TEST_F(WindowTest, BrokenNumberLineIsReportedAndTheWindowStillRuns) {
  Start(SettingsFile("127.0.0.1", "127.0.0.2", "false", "abc"));
  ASSERT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); }));
  EXPECT_EQ(messages_.Texts().first(), "'abc' is not a valid integer value");
  EXPECT_TRUE(Control<QTimer>("Timer")->isActive());
  const int ticks = Seam().Work().Ticks();
  // The timer's interval is one second, so 3000 ms leaves room for a late tick.
  EXPECT_TRUE(WaitUntil([&] { return Seam().Work().Ticks() > ticks; }, 3000));
  EXPECT_TRUE(WaitForStatus("state Idle"));
  // No later save can write the broken line back.
  Control<QPushButton>("btSaveSettings")->click();
  // The saved file has the default 100 where "abc" stood, because SettingsFile fills in that value
  // when no time-out is given.
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.ini")), SettingsFile("127.0.0.1", "127.0.0.2"));
}

// Only two of the nine lines are there. The missing ones read as empty: a text field just stays
// empty, while the first missing number gives the conversion error for ''. The second line ends in
// a bare LF and must still parse, as 0x7F000002 shows.
TEST_F(WindowTest, ShortSettingsFileGivesEmptyFields) {
  Start(std::string("127.0.0.1\r\n127.0.0.2\n"));
  ASSERT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); }));
  EXPECT_EQ(messages_.Texts().first(), "'' is not a valid integer value");
  EXPECT_EQ(Control<QLineEdit>("edReadComm")->text(), "");
  EXPECT_EQ(Seam().Settings().StopIPValue, 0x7F000002u);
}

TEST_F(WindowTest, PageChangesFollowTheRules) {
  Start(SettingsFile("127.0.0.1", "127.0.0.2"));
  ASSERT_TRUE(WaitForStatus("state Idle"));
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsManage"));
  EXPECT_EQ(Seam().Work().State(), wsHalted);
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsTelnet"));
  EXPECT_TRUE(Control<QGroupBox>("gbDevInfo")->isVisible());
  EXPECT_TRUE(Control<QGroupBox>("gbDevSel")->isVisible());
  EXPECT_EQ(Control<TIPEdit>("edTelnetIP")->Text(), "0.0.0.0");
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsSettings"));
  EXPECT_FALSE(Control<QGroupBox>("gbDevInfo")->isVisible());
  // The lists stay on every page.
  EXPECT_TRUE(Control<QGroupBox>("gbDevSel")->isVisible());
  // While the state is halted, the timer neither refreshes nor pings.
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsManage"));
  // The tick is driven by hand from a known count. The counter still goes from 40 to 41, so a
  // halted state stops the work of a tick but not the counting.
  Seam().SetTicks(40);
  Seam().TimerTick();
  EXPECT_EQ(Seam().Work().State(), wsHalted);
  EXPECT_EQ(Seam().Work().Ticks(), 41);
}

// The scan state is set directly and no scan runs, which leaves the page rule alone under test: a
// switch to another page is undone at once.
TEST_F(WindowTest, ScanKeepsTheSettingsPageInFront) {
  Start(SettingsFile("127.0.0.1", "127.0.0.2"));
  Seam().SetWorkState(wsScan);
  Control<QTabWidget>("PageControl")->setCurrentWidget(Control<QWidget>("tsManage"));
  EXPECT_EQ(Control<QTabWidget>("PageControl")->currentWidget(), Control<QWidget>("tsSettings"));
  // Nothing else would end this state, as no scan is there to finish, so the test sets it back
  // itself.
  Seam().SetWorkState(wsIdle);
}

TEST_F(WindowTest, AScanLocksAllButTheScanButton) {
  // A silent range asked with a long time-out: the scan runs until stopped.
  Start(SettingsFile("127.0.7.1", "127.0.7.254", "false", "2000", "1"));
  QPushButton* scan = Control<QPushButton>("btScan");
  scan->click();
  // The progress text proves that the scan is under way. Checking the controls straight after the
  // click could see them before they are locked.
  ASSERT_TRUE(WaitUntil([&] { return Control<QLineEdit>("edScanIP")->text().startsWith("Asked "); }));
  // The list type is spelled out because the controls are of different classes and are checked
  // through their common base.
  for (QWidget* control : std::initializer_list<QWidget*>{
           Control<TIPEdit>("edStartIP"), Control<TIPEdit>("edStopIP"), Control<QCheckBox>("cbStartupScan"),
           Control<QComboBox>("cbAdrIP"), Control<QComboBox>("cbSysName"), Control<QComboBox>("cbSysLoc"),
           Control<QLineEdit>("edReadComm"), Control<QLineEdit>("edWriteComm"), Control<QLineEdit>("edSNMPTimeOut"),
           Control<QSpinBox>("seRetryCount"), Control<QCheckBox>("cbPing"), Control<QLineEdit>("edPingTimeOut"),
           Control<QPushButton>("btSaveSettings")})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_TRUE(scan->isEnabled());
  // The address control keeps an Enabled state of its own beside the QWidget one, and the two have
  // to agree.
  EXPECT_FALSE(Control<TIPEdit>("edStartIP")->Enabled());
  scan->click();
  ASSERT_TRUE(WaitUntil([&] { return Control<QComboBox>("cbAdrIP")->isEnabled(); }));
  // One inner octet field is checked as well, since unlocking the address control has to reach its
  // parts.
  EXPECT_TRUE(Control<TIPEdit>("edStopIP")->OctetField(2)->isEnabled());
}

// A click on either box stores its flag as the text "true" and writes the file at once, with no
// save button and no change of focus. The ping field appears with the same click.
TEST_F(WindowTest, TickingPingShowsAndStoresIt) {
  Start(SettingsFile("127.0.0.1", "127.0.0.2"));
  Control<QCheckBox>("cbPing")->click();
  EXPECT_FALSE(Control<QLineEdit>("edPing")->isHidden());
  EXPECT_EQ(Seam().Settings().Settings.PingDevices, "true");
  Control<QCheckBox>("cbStartupScan")->click();
  EXPECT_EQ(ReadFileBytes(WorkingFile("QZexplorer.ini")),
            SettingsFile("127.0.0.1", "127.0.0.2", "true", "100", "2", "true"));
}

// On a desktop's screen the window opens at the size it is laid out for,
// its whole content in view; the operator may make it larger.
TEST_F(WindowTest, TheWindowOpensAsLaidOutAndMayGrow) {
  Start(SettingsFile("127.0.0.1", "127.0.0.2"));
  const auto* client = Control<QWidget>("client");
  // Being exactly at the minimum size, with neither scroll bar shown, means that the layout fits
  // its window without a pixel to spare or to miss.
  EXPECT_EQ(client->size(), client->minimumSize());
  const auto* scrolled = Control<QScrollArea>("scClient");
  EXPECT_FALSE(scrolled->verticalScrollBar()->isVisible());
  EXPECT_FALSE(scrolled->horizontalScrollBar()->isVisible());
  // QWIDGETSIZE_MAX is the value Qt uses for no limit, so this fails if someone fixes the window's
  // size.
  EXPECT_EQ(window_->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

TEST_F(WindowTest, TheStatusBarCoversNoControlAndShowsTheState) {
  Start(SettingsFile("127.0.0.1", "127.0.0.2"));
  ASSERT_TRUE(WaitForStatus("state Idle"));
  QStatusBar* bar = Control<QStatusBar>("sbState");
  // Only the part where the state text belongs is grabbed: the width of "state Idle" in the bar's
  // own font and 8 pixels of margin.
  const QImage drawn =
      bar->grab(QRect(0, 0, bar->fontMetrics().horizontalAdvance("state Idle") + 8, bar->height())).toImage();
  int inked = 0;
  // Pixels that differ from the top left corner count as ink. More than 20 of them means that text
  // was really drawn, where comparing the bar's text would pass even if it were painted over.
  for (int x = 0; x < drawn.width(); ++x)
    for (int y = 0; y < drawn.height(); ++y) inked += drawn.pixel(x, y) != drawn.pixel(0, 0);
  EXPECT_GT(inked, 20);
  // Only the bar's siblings are compared, because geometry() is relative to the parent and the
  // rectangles share one coordinate system only among children of the same widget.
  for (QWidget* control : bar->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (control != bar) {
      EXPECT_FALSE(control->geometry().intersects(bar->geometry())) << control->objectName().toStdString();
    }
}

// The label, the field and both lamps must follow the flag as one group at start-up, without the
// check box being clicked.
TEST_F(WindowTest, PingControlsHideTogetherFromTheStart) {
  for (const char* ping : {"false", "true"}) {
    Start(SettingsFile("127.0.0.1", "127.0.0.2", "false", "100", "2", ping));
    for (QWidget* control : std::initializer_list<QWidget*>{Control<QLabel>("lbPing"), Control<QLineEdit>("edPing"), Control<TLed>("Led1"),
                                                             Control<TLed>("Led2")})
      EXPECT_EQ(control->isHidden(), std::string(ping) == "false") << control->objectName().toStdString() << ping;
  }
}

// The range is a single address with a 20 ms time-out, which keeps the scan short. The button
// reading "Scan" marks its end, so the window is not taken down in the middle of it.
TEST_F(WindowTest, StartupScanHidesTheDeviceInfo) {
  Start(SettingsFile("127.0.0.250", "127.0.0.250", "true", "20", "1"));
  EXPECT_EQ(Control<QTabWidget>("PageControl")->currentWidget(), Control<QWidget>("tsSettings"));
  EXPECT_TRUE(Control<QGroupBox>("gbDevInfo")->isHidden());
  EXPECT_TRUE(WaitUntil([&] { return Control<QPushButton>("btScan")->text() == "Scan"; }));
}

// The Help folder is not created here, so the file is missing before any viewer comes into
// question. The message gives the path relative to the working folder.
TEST_F(WindowTest, MissingHelpFileIsNamed) {
  Start(SettingsFile("127.0.0.1", "127.0.0.2"));
  auto* english = window_->findChild<QAction*>("itmEnglish");
  ASSERT_NE(english, nullptr);
  english->trigger();
  ASSERT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); }));
  EXPECT_EQ(messages_.Texts().first(), "The help file ./Help/QZ_Explorer_E.chm is not there.");
}

// Whatever keeps the desktop from showing the manual (no opener at all, or
// xdg-open with no browser to start: "no method available"), the window
// says so and names what to open by hand; an opener that shows it is left
// to it.
TEST_F(WindowTest, HelpThatCannotBeShownSaysWhereItIs) {
  struct Case {
    const char* What;
    const char* Opener;  // the script standing for xdg-open; none: no xdg-open
    bool Said;
  };
  const Case cases[] = {
      {"no opener", nullptr, true},
      {"xdg-open with no browser", "echo 'xdg-open: no method available' >&2; exit 3", true},
      {"xdg-open that opens it", "exit 0", false},
  };
  // The environment belongs to the whole test process, so the real PATH is kept and put back after
  // each case.
  const QByteArray path = qgetenv("PATH");
  // The two cases with an opener share the folder bin-opener: the second overwrites the script of
  // the first, and the folder is otherwise left as it was.
  for (const Case& c : cases) {
    // Only the opener of the case is found: no browser of this machine starts.
    const std::string bin = WorkingFile(std::string("bin-") + (c.Opener ? "opener" : "none"));
    std::filesystem::create_directories(bin);
    if (c.Opener) {
      WriteFileBytes(bin + "/xdg-open",
                     std::string("#!/bin/sh\necho \"$1\" > \"${0%/*}/opened\"\n") + c.Opener + "\n");
      std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    }
    // The change is made before Start, so the window never sees the machine's own PATH during the
    // case.
    qputenv("PATH", QByteArray::fromStdString(bin));
    Start(SettingsFile("127.0.0.1", "127.0.0.2"));
    std::filesystem::create_directory(WorkingFile("Help"));
    WriteFileBytes(WorkingFile("Help/QZ_Explorer_R.chm"), "compiled help");
    // Messages from start-up are dropped, so that the first one found later belongs to the help
    // command.
    messages_.Clear();
    window_->findChild<QAction*>("itmRussian")->trigger();
    const std::string document = WorkingFile("Help/QZ_Explorer_R.chm");
    // The mark file proves that the script ran. Without this, the silent case could pass simply
    // because nothing was started.
    if (c.Opener) {
      EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(bin + "/opened"); })) << c.What;
    }
    if (c.Said) {
      ASSERT_TRUE(WaitUntil([&] { return !messages_.Texts().isEmpty(); })) << c.What;
      EXPECT_EQ(messages_.Texts().first(), "No browser or viewer could be started to open " +
                                               QDir::toNativeSeparators(QString::fromStdString(document)))
          << c.What;
    } else {
      // Silence cannot be waited for, so half a second is given for a late message to turn up
      // before the list is taken as empty.
      QTest::qWait(500);
      EXPECT_TRUE(messages_.Texts().isEmpty()) << c.What;
      EXPECT_EQ(ReadFileBytes(bin + "/opened"), document + "\n") << c.What;
    }
    // A mark left behind would satisfy the next case's wait at once. With no opener there is no
    // such file, and remove then just returns false.
    std::filesystem::remove(bin + "/opened");
    window_.reset();
    qputenv("PATH", path);
  }
}

// The desktop finds the installed entry and its icon by the windows' own.
TEST(Application, NamesItsDesktopEntryAndCarriesItsIcon) {
  // Both properties belong to the application object, so no window is opened and a plain TEST is
  // enough.
  EXPECT_EQ(QGuiApplication::desktopFileName(), "net.qzexplorer.QZExplorer");
  const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
  for (int size : {16, 32, 48, 256}) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}
