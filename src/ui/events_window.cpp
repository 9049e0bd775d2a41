/*
 * Fills a three-column list from the event log and then keeps it current line by line. ShowLog
 * empties the list and passes each logged event through Append, which adds and colours a row and
 * leaves its texts to Show; ShowRepeat uses the same Show to rewrite the last row. Rows keep texts
 * and colours but no link to their events, so events must come in the log's order for the last row
 * to be the newest.
 */
#include "events_window.h"

#include <algorithm>

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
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
  list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  list_->header()->setStretchLastSection(true);
  lbEarlier_ = new QLabel(this);
  lbEarlier_->setObjectName("lbEventsEarlier");
  lbEarlier_->setContentsMargins(4, 2, 4, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(list_);
  layout->addWidget(lbEarlier_);
  // Comes after the list and the label are made, since ShowLog writes to both.
  ShowLog(log);
  resize(720, 360);
}

void TEventsWindow::ShowLog(const TEventLog& log) {
  list_->clear();
  for (const TEvent& event : log.Events()) Append(event);
  // The first event marked Earlier gives the date for the label; with none marked the label is
  // hidden.
  const auto earlier = std::find_if(log.Events().begin(), log.Events().end(), [](const TEvent& event) { return event.Earlier; });
  lbEarlier_->setVisible(earlier != log.Events().end());
  if (earlier != log.Events().end())
    lbEarlier_->setText(tr("In grey: earlier sessions, kept in the history, from %1")
                            .arg(QDateTime::fromMSecsSinceEpoch(earlier->FirstAtMs).toString(tr("yyyy-MM-dd HH:mm:ss"))));
}

void TEventsWindow::Append(const TEvent& event) {
  // Read before the row is added: a new row can raise the maximum, and a list that stood at its
  // end would then seem scrolled up.
  const bool following = list_->verticalScrollBar()->value() == list_->verticalScrollBar()->maximum();
  // A full list gives up its top row first, so it stays within kMostEvents. The taken item belongs
  // to the caller, hence the delete.
  if (list_->topLevelItemCount() == static_cast<int>(TEventLog::kMostEvents)) delete list_->takeTopLevelItem(0);
  auto* item = new QTreeWidgetItem;
  const QColor earlier(128, 128, 128);
  if (event.Earlier) {
    item->setForeground(0, earlier);
    item->setForeground(1, earlier);
  }
  // A problem stays red even from an earlier session, only paler.
  if (event.Problem)
    item->setForeground(2, event.Earlier ? QColor(192, 110, 110) : QColor(192, 0, 0));
  else if (event.Earlier)
    item->setForeground(2, earlier);
  list_->addTopLevelItem(item);
  Show(item, event);
  if (following) list_->scrollToBottom();
}

void TEventsWindow::ShowRepeat(const TEvent& event) {
  // In an empty list the index is -1, for which topLevelItem gives null, and nothing is done.
  if (QTreeWidgetItem* newest = list_->topLevelItem(list_->topLevelItemCount() - 1)) Show(newest, event);
}

void TEventsWindow::Show(QTreeWidgetItem* item, const TEvent& event) {
  item->setText(0, QDateTime::fromMSecsSinceEpoch(event.AtMs).toString(tr("yyyy-MM-dd HH:mm:ss")));
  item->setText(1, QString::fromStdString(event.Device));
  // The translation's plural form where one is loaded, with its number in.
  const QString times = TranslatedCount("qz::app::TEventsWindow",
                                        QT_TRANSLATE_N_NOOP("qz::app::TEventsWindow", "(%n time(s))"),
                                        static_cast<uint64_t>(event.Repeats))
                            .value_or("(%1 times)");
  item->setText(2, QString::fromStdString(EventText(event, times.toStdString())));
  item->setToolTip(2, PlainToolTip(item->text(2)));
}

}  // namespace qz::app
