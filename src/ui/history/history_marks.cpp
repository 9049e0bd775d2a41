/*
 * Paints marks and finds the hovered one from the same cached positions, which are computed on
 * first use and dropped by Moved.
 */
#include "history_marks.h"

#include <cmath>

#include <QPainter>

namespace qz::app {

THistoryMarks::THistoryMarks(QChart* chart, QScatterSeries* series, std::vector<QPointF> marks, THovered hovered)
    : THistoryPlotOverlay(chart, {series}), series_(series), marks_(std::move(marks)), hovered_(std::move(hovered)) {
  // Above the values' lines.
  setZValue(3.7);
}

const std::vector<QPointF>& THistoryMarks::Placed() {
  // Equal sizes mean the cache is filled; with no marks, both are empty and nothing is computed.
  if (placed_.size() == marks_.size()) return placed_;
  placed_.clear();
  placed_.reserve(marks_.size());
  for (const QPointF& mark : marks_) placed_.push_back(chart_->mapToPosition(mark, series_));
  return placed_;
}

void THistoryMarks::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QRectF plot = chart_->plotArea();
  // Widened by a marker's size, so that a mark on the plot's edge is drawn whole.
  painter->setClipRect(plot.adjusted(-series_->markerSize(), -series_->markerSize(), series_->markerSize(),
                                     series_->markerSize()));
  painter->setPen(series_->pen());
  painter->setBrush(series_->brush());
  const qreal size = series_->markerSize();
  for (const QPointF& at : Placed()) {
    if (at.x() < plot.left() || at.x() > plot.right()) continue;
    const QRectF mark(at.x() - size / 2, at.y() - size / 2, size, size);
    if (series_->markerShape() == QScatterSeries::MarkerShapeRectangle)
      painter->drawRect(mark);
    else
      painter->drawEllipse(mark);
  }
}

bool THistoryMarks::ShowAt(QPointF position) {
  // Calling an empty function would throw; false also lets the overlay below answer.
  if (!hovered_) return false;
  // A marker of size 8 is hit up to 5 pixels from its centre on either axis. Where marks overlap,
  // the first in order is told.
  const qreal reach = series_->markerSize() / 2 + 1;
  const auto& placed = Placed();
  for (size_t mark = 0; mark < placed.size(); ++mark)
    if (std::abs(placed[mark].x() - position.x()) <= reach && std::abs(placed[mark].y() - position.y()) <= reach) {
      hovered_(mark);
      return true;
    }
  return false;
}

}  // namespace qz::app
