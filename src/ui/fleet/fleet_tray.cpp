/*
 * Turns two signals of the fleet watch into a tray icon and desktop notifications. RowsChanged
 * leads to Show, which hides, creates or repaints the icon from the watch's counts;
 * ChangesConfirmed leads to Notify, which words the changes and hands them to the notifier. The
 * notifier is given the icon as soon as there is one.
 */
#include "fleet_tray.h"

#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "counted_text.h"
#include "desktop_notifier.h"
#include "event_log.h"
#include "fleet_watch.h"
#include "watch_services.h"

namespace qz::app {

QIcon FleetMarkDot(TFleetMark mark, int size, bool outlined) {
  // Indexed by the mark's number, so the colours must stand in the order of TFleetMark: the assert
  // below checks their count, not their order.
  static const QColor kColours[] = {QColor(0, 160, 0),   QColor(190, 190, 190), QColor(128, 128, 128),
                                    QColor(230, 140, 0), QColor(200, 90, 0),    QColor(150, 0, 150),
                                    QColor(72, 72, 104), QColor(220, 0, 0)};
  static_assert(std::size(kColours) == kFleetMarks);
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(kColours[static_cast<int>(mark)]);
  if (outlined)
    painter.setPen(QPen(Qt::black, 1.5));
  else
    painter.setPen(Qt::NoPen);
  // Half of the outline's width falls outside the ellipse, so an outlined dot needs more room:
  // size 32 gives a margin of 3 and a circle 26 wide, while size 14 without outline gives 1 and
  // 12.
  const qreal margin = outlined ? size * 3.0 / 32 : 1;
  painter.drawEllipse(QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
  return QIcon(pixmap);
}

// The notifier's callback holds messages by reference, so messages must outlive this object.
TFleetTray::TFleetTray(TFleetWatch& watch, TOperatorMessages& messages, QObject* parent)
    : QObject(parent),
      watch_(watch),
      notifier_(new TDesktopNotifier([&messages](const QString& why) { messages.ShowNotice(why); }, this)) {
  connect(&watch_, &TFleetWatch::RowsChanged, this, [this] { Show(); });
  connect(&watch_, &TFleetWatch::ChangesConfirmed, this, [this](const TConfirmedChanges& changes) { Notify(changes); });
}

void TFleetTray::Show() {
  if (!watch_.Watching()) {
    if (tray_) tray_->hide();
    return;
  }
  // Asked again at each change of the rows, so a tray that appears later still gets its icon.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  if (!tray_) {
    tray_ = new QSystemTrayIcon(this);
    notifier_->SetTray(tray_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this] { emit Clicked(); });
  }
  const TFleetCounts counts = watch_.Counts();
  tray_->setIcon(FleetMarkDot(counts.Worst, 32, true));
  tray_->setToolTip(tr("QZ Explorer fleet: %1").arg(FleetCountsText(counts)));
  tray_->show();
}

// One call can send two notifications: devices found needing attention, sent as critical, and then
// the changed lines, critical only when the changes say so.
void TFleetTray::Notify(const TConfirmedChanges& changes) {
  if (!changes.FoundNeedingAttention.empty()) {
    const size_t found = changes.FoundNeedingAttention.size();
    const TNotificationText text = NotificationText(changes.FoundNeedingAttention, tr("... and %1 more").toStdString());
    notifier_->Notify(TranslatedCount("qz::app::TFleetTray",
                                      QT_TRANSLATE_N_NOOP("qz::app::TFleetTray", "%n device(s) need attention"), found)
                          .value_or(QString::fromStdString(DeviceCount(found) +
                                                           (found == 1 ? " needs attention" : " need attention"))),
                      QString::fromStdString(text.Body), true);
  }
  if (changes.Lines.empty()) return;
  const TNotificationText text = NotificationText(changes.Lines, tr("... and %1 more").toStdString());
  const QString summary =
      TranslatedCount("qz::app::TFleetTray", QT_TRANSLATE_N_NOOP("qz::app::TFleetTray", "%n device(s) changed"),
                      changes.Lines.size())
          .value_or(QString::fromStdString(text.Summary));
  notifier_->Notify(summary, QString::fromStdString(text.Body), changes.Critical);
}

}  // namespace qz::app
