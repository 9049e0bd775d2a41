#pragma once
// The events in a list of their own (View > Events): newest at the bottom,
// followed while the list is scrolled to its end; the lines of earlier
// sessions, kept in the history, in grey before this session's.
#include <QWidget>

#include "event_log.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace qz::app {

class TEventsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TEventsWindow(const TEventLog& log, QWidget* parent = nullptr);
  // Shows the whole log again (the lines of earlier sessions came).
  void ShowLog(const TEventLog& log);
  void Append(const TEvent& event);
  // The newest line was counted once more.
  void ShowRepeat(const TEvent& event);

 private:
  void Show(QTreeWidgetItem* item, const TEvent& event);

  QTreeWidget* list_ = nullptr;
  QLabel* lbEarlier_ = nullptr;
};

}  // namespace qz::app
