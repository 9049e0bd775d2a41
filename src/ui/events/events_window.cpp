/*
 * Shows the event log as rows of a list, with new events added at the bottom. Events first collect
 * in waiting_, and a single-shot timer has AddWaiting turn them into rows together, trimming the
 * oldest rows beyond kMostEvents. ShowLog starts again from a whole log, while ShowRepeat rewrites
 * the newest event, whether it is still waiting or already a row.
 */
#include "events_window.h"

#include <algorithm>

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "counted_text.h"
#include "whole_text.h"

namespace qz::app {

TEventsWindow::TEventsWindow(const TEventLog& log, QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("EventsWindow");
  setWindowTitle(tr("QZ Explorer - Events"));
  list_ = new QTreeWidget(this);
  list_->setObjectName("lvEvents");
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setHeaderLabels({tr("Time"), tr("Device"), tr("Event")});
  list_->header()->setStretchLastSection(true);
  addTimer_ = new QTimer(this);
  addTimer_->setSingleShot(true);
  // Fires once control is back in the event loop, so a burst of events costs one update of the
  // list.
  addTimer_->setInterval(0);
  connect(addTimer_, &QTimer::timeout, this, [this] { AddWaiting(); });
  lbEarlier_ = new QLabel(this);
  lbEarlier_->setObjectName("lbEventsEarlier");
  lbEarlier_->setContentsMargins(4, 2, 4, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(list_);
  layout->addWidget(lbEarlier_);
  ShowLog(log);
  resize(720, 360);
}

// Replaces the rows and whatever was still waiting with the log's events, and adds them at once
// instead of through the timer.
void TEventsWindow::ShowLog(const TEventLog& log) {
  list_->clear();
  waiting_.assign(log.Events().begin(), log.Events().end());
  AddWaiting();
  // The first earlier event in log order supplies the date in the label.
  const auto earlier = std::find_if(log.Events().begin(), log.Events().end(), [](const TEvent& event) { return event.Earlier; });
  lbEarlier_->setVisible(earlier != log.Events().end());
  if (earlier != log.Events().end())
    lbEarlier_->setText(tr("In grey: earlier sessions, kept in the history, from %1")
                            .arg(QDateTime::fromMSecsSinceEpoch(earlier->FirstAtMs).toString(tr("yyyy-MM-dd HH:mm:ss"))));
}

void TEventsWindow::Append(const TEvent& event) {
  waiting_.push_back(event);
  // Drops the oldest waiting event; with more than kMostEvents waiting, it would not keep a place
  // in the list anyway.
  if (waiting_.size() > TEventLog::kMostEvents) waiting_.pop_front();
  addTimer_->start();
}

// Events wait only until the next AddWaiting, so the newest is the last one waiting, or else the
// last row. With neither, topLevelItem(-1) gives null and nothing happens.
void TEventsWindow::ShowRepeat(const TEvent& event) {
  if (!waiting_.empty())
    waiting_.back() = event;
  else if (QTreeWidgetItem* newest = list_->topLevelItem(list_->topLevelItemCount() - 1))
    Show(newest, event);
}

void TEventsWindow::AddWaiting() {
  addTimer_->stop();
  if (waiting_.empty()) return;
  // Read before rows are added, since they move the maximum. A reader who has scrolled up is not
  // pulled down.
  const bool following = list_->verticalScrollBar()->value() == list_->verticalScrollBar()->maximum();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(waiting_.size()));
  for (const TEvent& event : waiting_) items.append(NewItem(event));
  waiting_.clear();
  // Signed arithmetic, as the result is negative while there is room. Were the limit 100, 95 rows
  // and 12 new events would remove the 7 oldest rows.
  const int over = list_->topLevelItemCount() + static_cast<int>(items.size()) - static_cast<int>(TEventLog::kMostEvents);
  if (over > 0) list_->model()->removeRows(0, std::min(over, list_->topLevelItemCount()));
  list_->addTopLevelItems(items);
  Widen(items);
  if (following) list_->scrollToBottom();
}

// The item has no parent yet; the list takes ownership in addTopLevelItems.
QTreeWidgetItem* TEventsWindow::NewItem(const TEvent& event) const {
  auto* item = new QTreeWidgetItem;
  const QColor earlier(128, 128, 128);
  if (event.Earlier) {
    item->setForeground(0, earlier);
    item->setForeground(1, earlier);
  }
  // A problem keeps its red in the event column even when earlier, only paler.
  if (event.Problem)
    item->setForeground(2, event.Earlier ? QColor(192, 110, 110) : QColor(192, 0, 0));
  else if (event.Earlier)
    item->setForeground(2, earlier);
  Show(item, event);
  return item;
}

// Columns only grow, and only the new items are measured.
void TEventsWindow::Widen(const QList<QTreeWidgetItem*>& items) {
  // Beyond this a device's label is elided; its tooltip is the list's row.
  const QFontMetrics metrics = list_->fontMetrics();
  const int mostDevice = 40 * metrics.averageCharWidth();
  const int margin = 2 * metrics.averageCharWidth();
  for (int column : {0, 1}) {
    int widest = list_->header()->sectionSize(column);
    for (const QTreeWidgetItem* item : items) widest = std::max(widest, metrics.horizontalAdvance(item->text(column)) + margin);
    // The cap never narrows a column that is already wider. At a character width of 7 the cap is
    // 280: a label needing 350 widens a column of 200 to 280 and leaves one of 300 alone.
    if (column == 1) widest = std::min(widest, std::max(mostDevice, list_->header()->sectionSize(column)));
    if (widest > list_->header()->sectionSize(column)) list_->header()->resizeSection(column, widest);
  }
}

// Sets texts and tooltips only, so a row rewritten by ShowRepeat keeps the colours from NewItem.
void TEventsWindow::Show(QTreeWidgetItem* item, const TEvent& event) const {
  item->setText(0, QDateTime::fromMSecsSinceEpoch(event.AtMs).toString(tr("yyyy-MM-dd HH:mm:ss")));
  item->setText(1, QString::fromStdString(event.Device));
  // The translation's plural form where one is loaded, with its number in.
  const QString times = TranslatedCount("qz::app::TEventsWindow",
                                        QT_TRANSLATE_N_NOOP("qz::app::TEventsWindow", "(%n time(s))"),
                                        static_cast<uint64_t>(event.Repeats))
                            .value_or("(%1 times)");
  item->setText(2, QString::fromStdString(EventText(event, times.toStdString())));
  item->setToolTip(1, PlainToolTip(item->text(1)));
  item->setToolTip(2, PlainToolTip(item->text(2)));
}

}  // namespace qz::app
