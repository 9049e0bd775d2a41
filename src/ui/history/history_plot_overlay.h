#pragma once
// An item painted over a history plot's area through the axes of its
// anchor series, placed again when the plot area or an axis's range changes
// (a layout, a zoom, a pan). QtCharts' own series items build a graphics
// path, or an item per marker, at every layout: on a year's plot that held
// the window's thread for tens of milliseconds, where painting the same
// shapes from the values costs a few.
#include <QChart>
#include <QGraphicsObject>

#include <vector>

namespace qz::app {

class THistoryPlotOverlay : public QGraphicsObject {
 public:
  QRectF boundingRect() const override { return chart_->plotArea(); }
  // Overlays cover the whole plot, so the upper one takes every hover:
  // what it has nothing at, it passes on to below (and that one on).
  void PassHoversOnTo(THistoryPlotOverlay* below) { below_ = below; }

 protected:
  THistoryPlotOverlay(QChart* chart, const std::vector<QAbstractSeries*>& anchors);
  // The plot area or an axis's range changed: what was placed is stale.
  virtual void Moved() {}
  // Says what lies at position (the chart's coordinates); false for nothing.
  virtual bool ShowAt(QPointF position) = 0;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  bool ShowAtOrBelow(QPointF position) { return ShowAt(position) || (below_ && below_->ShowAtOrBelow(position)); }

  QChart* chart_;

 private:
  THistoryPlotOverlay* below_ = nullptr;
};

}  // namespace qz::app
