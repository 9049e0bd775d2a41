/*
 * Shows a change as a desktop notification over the session bus where D-Bus is built in, else as a
 * message of the tray icon, else reports through onUnavailable_ that neither is there. The bus
 * call is asynchronous, so its failure comes back later in a lambda, which sends the same text
 * again by the tray. busFailed_ and said_ are latches: once the bus has failed, later calls skip
 * it, and onUnavailable_ runs once at most.
 */
#include "desktop_notifier.h"

#include <QSystemTrayIcon>

#ifdef QZ_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#endif

namespace qz::app {

TDesktopNotifier::TDesktopNotifier(std::function<void(const QString&)> onUnavailable, QObject* parent)
    : QObject(parent), onUnavailable_(std::move(onUnavailable)) {}

void TDesktopNotifier::SayUnavailable(const QString& why) {
  if (said_) return;
  said_ = true;
  onUnavailable_(why);
}

void TDesktopNotifier::Notify(const QString& summary, const QString& body, bool critical) {
#ifdef QZ_HAVE_DBUS
  if (!busFailed_) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
      QDBusMessage call =
          QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                         "org.freedesktop.Notifications", "Notify");
      // A newer change replaces the notification of the last one: the
      // desktop shows the fleet as it is, not a pile of old news.
      // The urgency hint is a byte: 1 normal, 2 critical.
      call << QString("QZ Explorer") << lastId_ << QString("qz-explorer") << summary << body << QStringList()
           << QVariantMap{{"category", QString("device")},
                          {"urgency", QVariant::fromValue(static_cast<uchar>(critical ? 2 : 1))}}
           << -1;
      auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
      connect(watcher, &QDBusPendingCallWatcher::finished, this,
              [this, summary, body, critical](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (!reply.isError()) {
          lastId_ = reply.value();
          return;
        }
        // Set before Notify runs again below: that call then passes over the bus block and tries
        // the tray, where otherwise it would ask the same failing bus again and again.
        busFailed_ = true;
        // Said before the retry, so that the text with the bus's own error comes first; said_ then
        // mutes the general text at the end of Notify.
        SayUnavailable(tr("Desktop notifications are not available (%1): the Fleet window and the tray icon "
                               "still show every change")
                           .arg(reply.error().message()));
        Notify(summary, body, critical);
      });
      return;
    }
    busFailed_ = true;
  }
#endif
  if (tray_ && tray_->isVisible() && QSystemTrayIcon::supportsMessages()) {
    tray_->showMessage(summary, body, critical ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information);
    return;
  }
  SayUnavailable(tr("Desktop notifications are not available (no notification service, no tray): the Fleet window "
                    "and the events list still show every change"));
}

}  // namespace qz::app
