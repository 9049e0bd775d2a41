#pragma once
// The fleet watch on the desktop: the tray icon in the colour of the worst
// state not acknowledged, with the counts as its tooltip, and a desktop
// notification of what each cycle confirmed.
#include <QObject>

#include "fleet_state.h"

class QIcon;
class QSystemTrayIcon;

namespace qz::app {

class TDesktopNotifier;
class TFleetWatch;
class TOperatorMessages;
struct TConfirmedChanges;

// A round dot in the mark's colour, for the table and the tray.
QIcon FleetMarkDot(TFleetMark mark, int size, bool outlined);

class TFleetTray : public QObject {
  Q_OBJECT

 public:
  TFleetTray(TFleetWatch& watch, TOperatorMessages& messages, QObject* parent = nullptr);

 signals:
  // The tray icon was clicked: the Fleet window is wanted.
  void Clicked();

 private:
  void Show();
  void Notify(const TConfirmedChanges& changes);

  TFleetWatch& watch_;
  TDesktopNotifier* notifier_;
  QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace qz::app
