#pragma once
// Desktop notifications: the freedesktop notification service on the
// session bus where there is one (Linux desktops), else the tray icon's
// balloon. Nothing here waits for the bus: a call goes out and its reply,
// or its failure, comes back through the event loop.
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QSystemTrayIcon;

namespace qz::app {

class TDesktopNotifier : public QObject {
  Q_OBJECT

 public:
  // onUnavailable is told once, in words, when notifications cannot be shown.
  TDesktopNotifier(std::function<void(const QString&)> onUnavailable, QObject* parent = nullptr);
  // The tray icon whose balloon stands in where the bus has no service; may be null.
  void SetTray(QSystemTrayIcon* tray) { tray_ = tray; }
  // critical: a device needs attention; the desktop keeps it on the screen
  // until it is dismissed (critical urgency), where others time out.
  void Notify(const QString& summary, const QString& body, bool critical = false);

 private:
  void SayUnavailable(const QString& why);
  // The service's capabilities are asked once, before the first notification:
  // where it takes markup in the body, the body's text is escaped.
  void AskCapabilities();
  void Send(const QString& summary, const QString& body, bool critical);

  struct TWaiting {
    QString Summary;
    QString Body;
    bool Critical = false;
  };

  std::function<void(const QString&)> onUnavailable_;
  QSystemTrayIcon* tray_ = nullptr;
  bool busFailed_ = false;
  bool said_ = false;
  uint lastId_ = 0;  // the notification a newer one replaces
  enum class TCapabilities { Unknown, Asking, Known } capabilities_ = TCapabilities::Unknown;
  bool bodyMarkup_ = false;
  std::vector<TWaiting> waiting_;  // while the capabilities are asked
};

}  // namespace qz::app
