#pragma once
// The Telnet page: a console on a device's Telnet port, its session and the
// status bar's word of it, pastes, and a log of what the sessions receive.
#include <functional>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QString>

class QAction;
class QFile;
class QLabel;
class QPushButton;
class QWidget;
class TConsoleScreen;
class TIPEdit;

namespace qz::telnet {
class TTelnetClient;
}

namespace qz::app {

class TLayout;
class TOperatorMessages;
class TWorkStateMachine;
struct GlobalData;

class TConsolePage {
  Q_DECLARE_TR_FUNCTIONS(TConsolePage)
 public:
  // Makes its controls on page; sessionLabel is the status bar's.
  TConsolePage(QWidget* page, QLabel* sessionLabel, const TLayout& layout, const GlobalData& settings,
               TWorkStateMachine& work, TOperatorMessages& messages);
  ~TConsolePage();
  TConsolePage(const TConsolePage&) = delete;
  TConsolePage& operator=(const TConsolePage&) = delete;

  // The selected device's address on the page, unless a session is open.
  void ShowAddress(const QString& selected);
  // The work of the Telnet state: says whether the session is open, and
  // ends the state when it is not.
  void Watch();
  // Ends the session, and a connect that still waits (the window closes).
  void Disconnect();
  telnet::TTelnetClient& Client() { return *client_; }
  // The console grows with container (and tells the device its new size).
  void GrowWith(QWidget* container);
  // Appends what the sessions receive to the file at path, until StopLog;
  // a file that cannot be opened is said in the status bar.
  void StartLog(const QString& path);
  void StopLog();

  // Characters a paste may hold: each may take two octets on the wire, and
  // the connection holds this many unsent at most.
  static constexpr size_t kMostPastedCharacters = 32 * 1024;

 private:
  void ConnectClick();
  void DataAvailable(const std::string& buffer);
  // Sends through send, a failure of the connection said on the page.
  void Sending(const std::function<void()>& send);
  void KeyTyped(char key);
  void Paste(const QString& text);
  void LogToggled(bool on);
  void ReaderEnd(const std::string& reason);
  // The open session's address in the status bar, and the page's controls to match.
  void ShowSession();

  const GlobalData& settingsInUse_;
  TWorkStateMachine& work_;
  TOperatorMessages& messages_;
  QLabel* lbTelnet;
  TIPEdit* edTelnetIP;
  QPushButton* btTelnet;
  TConsoleScreen* mmScreen;
  QAction* acLog;
  std::unique_ptr<QFile> log_;
  std::unique_ptr<telnet::TTelnetClient> client_;
  bool connecting_ = false;
};

}  // namespace qz::app
