#include "desktop_notifier.h"

#include <QSystemTrayIcon>
#include <utility>

#include "whole_text.h"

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
  // The texts quote devices' names: never markup, never control characters,
  // never a page of them.
  constexpr int kMostSummaryChars = 200;
  constexpr int kMostBodyChars = 1000;
  const QString plainSummary = PlainText(summary, kMostSummaryChars);
  const QString plainBody = PlainText(body, kMostBodyChars);
#ifdef QZ_HAVE_DBUS
  // Without a bus at all there is nothing to ask: the fallback is at once.
  if (!busFailed_ && capabilities_ != TCapabilities::Known && QDBusConnection::sessionBus().isConnected()) {
    waiting_.push_back({plainSummary, plainBody, critical});
    AskCapabilities();
    return;
  }
#endif
  Send(plainSummary, plainBody, critical);
}

void TDesktopNotifier::AskCapabilities() {
#ifdef QZ_HAVE_DBUS
  if (capabilities_ == TCapabilities::Asking) return;
  capabilities_ = TCapabilities::Asking;
  const QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                     "org.freedesktop.Notifications", "GetCapabilities");
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    const QDBusPendingReply<QStringList> reply = *done;
    // A service that does not say is taken to show the body as it is.
    bodyMarkup_ = !reply.isError() && reply.value().contains("body-markup");
    capabilities_ = TCapabilities::Known;
    for (const TWaiting& waiting : std::exchange(waiting_, {})) Send(waiting.Summary, waiting.Body, waiting.Critical);
  });
#endif
}

void TDesktopNotifier::Send(const QString& summary, const QString& body, bool critical) {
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
      call << QString("QZ Explorer") << lastId_ << QString("qz-explorer") << summary
           << (bodyMarkup_ ? body.toHtmlEscaped() : body) << QStringList()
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
        busFailed_ = true;
        SayUnavailable(tr("Desktop notifications are not available (%1): the Fleet window and the tray icon "
                               "still show every change")
                           .arg(reply.error().message()));
        Send(summary, body, critical);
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
