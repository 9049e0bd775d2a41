#include "events_window.h"

#include <QDateTime>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "counted_text.h"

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
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  for (const TEvent& event : log.Events()) Append(event);
  resize(720, 360);
}

void TEventsWindow::Append(const TEvent& event) {
  const bool following = list_->verticalScrollBar()->value() == list_->verticalScrollBar()->maximum();
  if (list_->topLevelItemCount() == static_cast<int>(TEventLog::kMostEvents)) delete list_->takeTopLevelItem(0);
  auto* item = new QTreeWidgetItem;
  if (event.Problem) item->setForeground(2, QColor(192, 0, 0));
  list_->addTopLevelItem(item);
  Show(item, event);
  if (following) list_->scrollToBottom();
}

void TEventsWindow::ShowRepeat(const TEvent& event) {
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
  item->setToolTip(2, item->text(2));
}

}  // namespace qz::app
