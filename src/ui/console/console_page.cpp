/*
 * Runs the Telnet page: it builds the widgets, owns the client and carries data between the two.
 * Received bytes go to the screen and, while a log is open, to its file. Keys, pastes, the
 * screen's own bytes and size changes go out through Sending, which turns network errors into
 * lines on the page. ConnectClick opens or closes the session and requests the wsTelnet work state
 * after a connect; Watch puts the work back to idle once the session is gone. connecting_ marks
 * the time spent inside Connect, when there is no session yet but the address must already stay.
 */
#include "console_page.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "console_screen.h"
#include "console_text.h"
#include "global_data.h"
#include "net_errors.h"
#include "core_text.h"
#include "event_hooks.h"
#include "exception_report.h"
#include "ip_edit.h"
#include "layout.h"
#include "telnet_client.h"
#include "window_services.h"
#include "work_state_machine.h"

namespace qz::app {

TConsolePage::TConsolePage(QWidget* page, QLabel* sessionLabel, const TLayout& layout, const GlobalData& settings,
                           TWorkStateMachine& work, TOperatorMessages& messages)
    : settingsInUse_(settings), work_(work), messages_(messages), lbTelnet(sessionLabel) {
  layout.Place(new QLabel(tr("IP address"), page), "Label4", 16, 10, -1, 17);
  edTelnetIP = layout.Place(new TIPEdit(page), "edTelnetIP", 80, 8, 185);
  btTelnet = layout.Place(new QPushButton(tr("Connect"), page), "btTelnet", 546, 12, 86, 25);
  btTelnet->setDefault(true);
  mmScreen = layout.Place(new TConsoleScreen(page), "mmScreen", 0, 40, 641, 385);

  client_ = std::make_unique<telnet::TTelnetClient>();
  client_->Port = 23;
  client_->ReadTimeout = 0;
  client_->OnDataAvailable = [this](const std::string& buffer) {
    Guarded(mmScreen, [&] { DataAvailable(buffer); });
  };
  client_->OnDisconnect = [this] { mmScreen->AddLine(tr("Disconnected")); };
  client_->OnReaderEnd = [this](const std::string& reason) { Guarded(mmScreen, [&] { ReaderEnd(reason); }); };

  QObject::connect(btTelnet, &QPushButton::clicked, btTelnet, [this] { Guarded(btTelnet, [&] { ConnectClick(); }); });
  QObject::connect(mmScreen, &TConsoleScreen::characterTyped, mmScreen, [this](char key) { Sending([&] { KeyTyped(key); }); });
  QObject::connect(mmScreen, &TConsoleScreen::pasted, mmScreen, [this](const QString& text) { Sending([&] { Paste(text); }); });
  // Bytes from the screen are dropped while no session is open, as KeyTyped and Paste do with
  // theirs.
  QObject::connect(mmScreen, &TConsoleScreen::bytesForDevice, mmScreen, [this](const std::string& bytes) {
    Sending([&] {
      if (client_->Connected()) client_->SendText(bytes);
    });
  });
  // Handed on without asking for a session; ConnectClick sets the size afresh before it connects.
  QObject::connect(mmScreen, &TConsoleScreen::sizeInCharactersChanged, mmScreen, [this](QSize size) {
    Sending([&] { client_->SetWindowSize(static_cast<uint16_t>(size.width()), static_cast<uint16_t>(size.height())); });
  });
  acLog = new QAction(tr("&Log session to file..."), mmScreen);
  acLog->setObjectName("acLog");
  acLog->setCheckable(true);
  // triggered is not emitted by setChecked, so StartLog and StopLog can correct the check mark
  // without coming back here.
  QObject::connect(acLog, &QAction::triggered, mmScreen, [this](bool on) { Guarded(mmScreen, [&] { LogToggled(on); }); });
  mmScreen->AddMenuAction(acLog);
  // The address editor's Enter is the Connect button's, as in a dialog.
  for (int octet = 0; octet < 4; ++octet)
    OnKeyPress(edTelnetIP->OctetField(octet), [this](const QKeyEvent& key) {
      if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
      btTelnet->click();
      return true;
    });
}

void TConsolePage::GrowWith(QWidget* container) { FollowResize(mmScreen, container, kWiden | kHeighten); }

// Defined here, where the client and QFile are complete types, as deleting them through the unique
// pointers needs.
TConsolePage::~TConsolePage() = default;

void TConsolePage::ConnectClick() {
  // A second click while the connect still waits changes nothing.
  if (connecting_) return;
  if (client_->Connected()) {
    client_->Disconnect();
    ShowSession();
    return;
  }
  const QString address = edTelnetIP->Text();
  client_->Host = address.toStdString();
  const TConsoleTerminal terminal = ConsoleTerminalOf(settingsInUse_.Conf.Value("Console/Terminal"));
  // A problem with the terminal setting is only told; the connect goes on with the type and
  // emulation that came with it.
  if (!terminal.Problem.empty()) messages_.ShowNotice(CoreText(terminal.Problem));
  // The terminal type here and the window size below are given to the client before Connect, so
  // that they stand when the session begins.
  client_->SetTerminal(terminal.Type);
  mmScreen->SetEmulated(terminal.Emulated);
  mmScreen->ClearScreen();
  mmScreen->AddLine(tr("Connecting %1...").arg(address));
  mmScreen->AddLine({});
  mmScreen->setFocus();
  const QSize size = mmScreen->SizeInCharacters();
  client_->SetWindowSize(static_cast<uint16_t>(size.width()), static_cast<uint16_t>(size.height()));
  // Every way out of Connect has to clear this flag: left set, the button would do nothing from
  // then on and ShowAddress would never change the address again.
  connecting_ = true;
  try {
    client_->Connect(-1);
  } catch (const telnet::ENetError& error) {
    // Said where the operator looks, on the page and in the status bar; a
    // box would hide behind the other windows while the page waits for it.
    connecting_ = false;
    // While the program closes, a failed connect ends without a word, and the page and status bar
    // are left alone.
    if (work_.Closing()) return;
    const QString why = CoreText(telnet::ErrorWords(error.what()));
    mmScreen->AddLine(tr("Not connected: %1").arg(why));
    messages_.ShowNotice(tr("Telnet to %1: %2").arg(address, why));
    ShowSession();
    return;
  } catch (...) {
    // Other exceptions go on to the Guarded call around the click, but only after the flag is
    // cleared.
    connecting_ = false;
    if (work_.Closing()) return;
    throw;
  }
  connecting_ = false;
  work_.Request(wsTelnet);
}

void TConsolePage::ShowAddress(const QString& selected) {
  // An open session keeps its address on the page: the page never shows
  // one device while the keys typed go to another.
  if (!client_->Connected() && !connecting_) edTelnetIP->SetText(selected);
}

// Draws label, address editor and button from Connected() alone, so it can be called after any
// change. The label names the client's Host, the peer of the session, and not the editor's text.
void TConsolePage::ShowSession() {
  const bool open = client_->Connected();
  lbTelnet->setText(open ? tr("Telnet: %1").arg(QString::fromStdString(client_->Host)) : QString());
  edTelnetIP->SetEnabled(!open);
  btTelnet->setText(open ? tr("Disconnect") : tr("Connect"));
}

void TConsolePage::Watch() {
  ShowSession();
  if (client_->Connected()) {
    messages_.SetStatusText(tr("Telnet connected"));
  } else {
    messages_.SetStatusText(tr("Telnet disconnected"));
    work_.Set(wsIdle);
  }
}

// The screen comes first, so a failing log never costs the operator any output. A write that takes
// fewer bytes than given counts as a failure: it ends the log, not the session.
void TConsolePage::DataAvailable(const std::string& buffer) {
  mmScreen->ShowReceived(buffer);
  if (log_ && log_->write(buffer.data(), static_cast<qint64>(buffer.size())) != static_cast<qint64>(buffer.size())) {
    // Told before StopLog, which destroys the file that the name and the error text are read from.
    messages_.ShowNotice(
        tr("The session log stopped: %1 (%2)").arg(QDir::toNativeSeparators(log_->fileName()), log_->errorString()));
    StopLog();
  }
}

void TConsolePage::KeyTyped(char key) {
  if (client_->Connected()) client_->SendCh(key);
}

void TConsolePage::Paste(const QString& text) {
  if (!client_->Connected()) return;
  // The limit is held against the converted characters, without the brackets. A paste over it is
  // refused whole, not cut.
  const std::string characters = CharactersOfPaste(text.toStdU16String());
  if (characters.size() > kMostPastedCharacters) {
    messages_.ShowNotice(tr("Not pasted: %1 characters, more than a paste may hold (%2)")
                           .arg(characters.size())
                           .arg(kMostPastedCharacters));
    return;
  }
  // Brackets and text go out in one SendText call, so that no typed key is sent between them.
  const auto [before, after] = mmScreen->PasteBrackets();
  client_->SendText(before + characters + after);
}

void TConsolePage::LogToggled(bool on) {
  if (!on) {
    StopLog();
    return;
  }
  // No question about overwriting, because StartLog appends to an existing file.
  const QString path = QFileDialog::getSaveFileName(mmScreen, tr("Log session to file"), "telnet.log", tr("Logs (*.log);;All files (*)"),
                                                    nullptr, QFileDialog::DontConfirmOverwrite);
  if (path.isEmpty())
    acLog->setChecked(false);
  else
    StartLog(path);
}

void TConsolePage::StartLog(const QString& path) {
  // The file becomes log_ only once it is open, so DataAvailable never writes to one that failed
  // to open, and a log already running survives the failure of another. Unbuffered lets a write
  // error show at the write itself.
  auto file = std::make_unique<QFile>(path);
  // Appended to, so that a log chosen again goes on instead of being lost.
  if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
    messages_.ShowNotice(
        tr("The session log could not be opened: %1 (%2)").arg(QDir::toNativeSeparators(path), file->errorString()));
    acLog->setChecked(false);
    return;
  }
  log_ = std::move(file);
  acLog->setChecked(true);
  messages_.ShowNotice(tr("Logging the Telnet sessions to %1").arg(QDir::toNativeSeparators(path)),
                       TNotice::Confirmation);
}

void TConsolePage::StopLog() {
  // Destroying the QFile closes it; without an open log this does nothing.
  log_.reset();
  acLog->setChecked(false);
}

// The inner catch takes network errors only; whatever else send throws reaches Guarded.
// ShowSession follows because the session may have ended with the failure.
void TConsolePage::Sending(const std::function<void()>& send) {
  Guarded(mmScreen, [&] {
    try {
      send();
    } catch (const telnet::ENetError& error) {
      // The peer's fault, said on the page as its end of the session is: never a box.
      const QString why = CoreText(telnet::ErrorWords(error.what()));
      mmScreen->AddLine(tr("Not sent: %1").arg(why));
      messages_.ShowNotice(tr("Telnet: %1").arg(why));
      ShowSession();
    }
  });
}

void TConsolePage::ReaderEnd(const std::string& reason) {
  mmScreen->AddLine(tr("Disconnected: %1").arg(CoreText(telnet::ErrorWords(reason))));
  ShowSession();
  // Only in wsTelnet, since Watch sets the work to idle when the session is gone and would
  // otherwise end some other state.
  if (work_.State() == wsTelnet) Watch();
}

void TConsolePage::Disconnect() {
  // A connect still waiting is not yet Connected(), so it has to be cancelled separately, before
  // the check for an open session.
  client_->CancelConnect();
  if (client_->Connected()) client_->Disconnect();
}

}  // namespace qz::app
