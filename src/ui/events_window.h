#pragma once
// The events of the session in a list of their own (View > Events): newest
// at the bottom, followed while the list is scrolled to its end.
#include <QWidget>

#include "event_log.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace qz::app {

class TEventsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TEventsWindow(const TEventLog& log, QWidget* parent = nullptr);
  void Append(const TEvent& event);
  // The newest line was counted once more.
  void ShowRepeat(const TEvent& event);

 private:
  void Show(QTreeWidgetItem* item, const TEvent& event);

  QTreeWidget* list_ = nullptr;
};

}  // namespace qz::app
