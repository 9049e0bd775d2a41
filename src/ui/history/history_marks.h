#pragma once
// Marks at points of the history plot (the columns with a ping's time-out,
// the writes), painted by one item through the axes of their scatter
// series, which holds no points: it names the marks in the legend and gives
// them their shape, size and colour. QtCharts makes a graphics item of every
// marker, and a year's thousands of them held the window's thread for tens
// of milliseconds.
#include <QScatterSeries>

#include <functional>
#include <vector>

#include "history_plot_overlay.h"

namespace qz::app {

class THistoryMarks : public THistoryPlotOverlay {
 public:
  // Told the index of the mark under the pointer.
  using THovered = std::function<void(size_t mark)>;
  // marks: times and values; hovered may be empty (nothing to tell).
  THistoryMarks(QChart* chart, QScatterSeries* series, std::vector<QPointF> marks, THovered hovered);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 protected:
  void Moved() override { placed_.clear(); }
  bool ShowAt(QPointF position) override;

 private:
  const std::vector<QPointF>& Placed();

  QScatterSeries* series_;
  std::vector<QPointF> marks_;
  std::vector<QPointF> placed_;
  THovered hovered_;
};

}  // namespace qz::app
