/*
 * Ties an overlay to its chart, so that each change of plot area or watched axis range drops
 * placed positions and repaints.
 */
#include "history_plot_overlay.h"

#include <algorithm>

#include <QDateTimeAxis>
#include <QGraphicsSceneHoverEvent>
#include <QValueAxis>

namespace qz::app {

THistoryPlotOverlay::THistoryPlotOverlay(QChart* chart, const std::vector<QAbstractSeries*>& anchors)
    : QGraphicsObject(chart), chart_(chart) {
  setAcceptHoverEvents(true);
  const auto moved = [this] {
    prepareGeometryChange();
    Moved();
    update();
  };
  connect(chart_, &QChart::plotAreaChanged, this, moved);
  std::vector<QAbstractAxis*> watched;
  for (QAbstractSeries* anchor : anchors)
    for (QAbstractAxis* axis : anchor->attachedAxes()) {
      // Anchors often share an axis; connecting it once keeps moved from running once per series.
      if (std::find(watched.begin(), watched.end(), axis) != watched.end()) continue;
      watched.push_back(axis);
      // rangeChanged belongs to the concrete axis classes, hence the casts; axes of other kinds
      // are not followed.
      if (auto* times = qobject_cast<QDateTimeAxis*>(axis)) connect(times, &QDateTimeAxis::rangeChanged, this, moved);
      if (auto* values = qobject_cast<QValueAxis*>(axis)) connect(values, &QValueAxis::rangeChanged, this, moved);
    }
}

void THistoryPlotOverlay::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  ShowAtOrBelow(event->pos());
}

}  // namespace qz::app
