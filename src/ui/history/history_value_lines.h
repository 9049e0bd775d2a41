#pragma once
// The values of the history plot: each value's line (the envelope of its
// columns, broken where the device did not answer) painted by one item over
// the plot area, through the axes of the value's series. The series itself
// holds no points: it names the value in the legend and gives the line its
// colour and pen. As line series, a year's plot at 2000 px (some 25,000
// points) held the window's thread over 40 ms at each layout, and as
// long again to paint.
#include <QLineSeries>
#include <QPolygonF>

#include <functional>
#include <vector>

#include "history_plot_overlay.h"

namespace qz::app {

class THistoryValueLines : public THistoryPlotOverlay {
 public:
  struct TLine {
    QLineSeries* Series;
    std::vector<std::vector<QPointF>> Pieces;  // times and values
  };
  // Told the line's series, the value and the time of the point under the pointer.
  using THovered = std::function<void(const QLineSeries* series, double value, int64_t at)>;
  THistoryValueLines(QChart* chart, std::vector<TLine> lines, THovered hovered);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 protected:
  void Moved() override { placed_.clear(); }
  bool ShowAt(QPointF position) override;

 private:
  // The pieces in the chart's coordinates, placed once after each move.
  const std::vector<std::vector<QPolygonF>>& Placed();
  static void DrawPiece(QPainter& painter, const QPen& pen, const QPolygonF& piece);

  std::vector<TLine> lines_;
  std::vector<std::vector<QPolygonF>> placed_;
  THovered hovered_;
};

}  // namespace qz::app
