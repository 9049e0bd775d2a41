#pragma once
// The events in a list of their own (View > Events): newest at the bottom,
// followed while the list is scrolled to its end; the lines of earlier
// sessions, kept in the history, in grey before this session's. Lines that
// come while the loop is busy are added together at its next turn, and the
// columns grow with the texts added, never by measuring every row again: a
// flood of traps costs the window one short step per turn of its loop.
#include <QWidget>
#include <deque>

#include "event_log.h"

class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace qz::app {

class TEventsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TEventsWindow(const TEventLog& log, QWidget* parent = nullptr);
  // Shows the whole log again (the lines of earlier sessions came).
  void ShowLog(const TEventLog& log);
  // A new line: shown at the loop's next turn.
  void Append(const TEvent& event);
  // The newest line was counted once more.
  void ShowRepeat(const TEvent& event);

 private:
  // Adds the lines waiting, dropping the oldest beyond the log's bound.
  void AddWaiting();
  QTreeWidgetItem* NewItem(const TEvent& event) const;
  void Show(QTreeWidgetItem* item, const TEvent& event) const;
  // Widens the time and device columns for the items' texts where they need it.
  void Widen(const QList<QTreeWidgetItem*>& items);

  QTreeWidget* list_ = nullptr;
  QLabel* lbEarlier_ = nullptr;
  std::deque<TEvent> waiting_;
  QTimer* addTimer_ = nullptr;
};

}  // namespace qz::app
