/*
 * Places each LED run through the anchor's axes, both to paint it and to find the one under the
 * pointer, so the two agree without any stored positions.
 */
#include "history_led_bands.h"

#include <QPainter>

namespace qz::app {

THistoryLedBands::THistoryLedBands(QChart* chart, QAbstractSeries* anchor, std::vector<TLane> lanes, THovered hovered)
    : THistoryPlotOverlay(chart, {anchor}), anchor_(anchor), lanes_(std::move(lanes)), hovered_(std::move(hovered)) {
  // Below the lines of values and pings, above the plot's background.
  setZValue(1);
}

QRectF THistoryLedBands::Place(size_t lane, const history::TLedRun& run) const {
  // lane must be below the number of lanes, as the subtraction is unsigned. Of 3 lanes, lane 0
  // spans 2.15 to 2.85 and lane 2 spans 0.15 to 0.85.
  const double base = static_cast<double>(lanes_.size() - 1 - lane) + 0.15;
  return QRectF(chart_->mapToPosition(QPointF(static_cast<qreal>(run.From), base + 0.7), anchor_),
                chart_->mapToPosition(QPointF(static_cast<qreal>(run.To), base), anchor_))
      .normalized();
}

void THistoryLedBands::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QRectF plot = chart_->plotArea();
  painter->setClipRect(plot);
  for (size_t lane = 0; lane < lanes_.size(); ++lane)
    for (const history::TLedRun& run : lanes_[lane].Runs) {
      // State indexes the three colours, so it must be 0 to 2.
      const QRectF place = Place(lane, run);
      // A run narrower than a pixel still shows as one.
      if (place.right() >= plot.left() && place.left() <= plot.right())
        painter->fillRect(QRectF(place.left(), place.top(), std::max<qreal>(place.width(), 1), place.height()),
                          kLedStateColours[run.State]);
    }
}

bool THistoryLedBands::ShowAt(QPointF position) {
  for (size_t lane = 0; lane < lanes_.size(); ++lane)
    for (const history::TLedRun& run : lanes_[lane].Runs)
      if (Place(lane, run).adjusted(-0.5, 0, 0.5, 0).contains(position)) {
        // The time told is the pointer's own, not the run's start. Half a pixel added on each side
        // lets a very narrow run be hit.
        hovered_(lanes_[lane].Caption, run.State, static_cast<int64_t>(chart_->mapToValue(position, anchor_).x()));
        return true;
      }
  return false;
}

}  // namespace qz::app
