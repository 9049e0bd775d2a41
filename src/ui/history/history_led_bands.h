#pragma once
// The LED lanes of the history plot: each LED's runs as rectangles in its
// lane, coloured by state, painted by one item over the plot area. A year of
// runs as area series cost the window's thread over 100 ms at every layout
// (their paths are stroked and clipped); rectangles cost a few.
#include <QColor>
#include <QString>

#include <functional>
#include <vector>

#include "history_plot_overlay.h"
#include "plot_points.h"

namespace qz::app {

inline const QColor kLedStateColours[] = {QColor(0, 200, 0), QColor(150, 150, 150), QColor(230, 0, 0)};
inline const char* const kLedStateNames[] = {QT_TRANSLATE_NOOP("THistoryWindow", "normal"),
                                             QT_TRANSLATE_NOOP("THistoryWindow", "unknown"),
                                             QT_TRANSLATE_NOOP("THistoryWindow", "alarm")};

class THistoryLedBands : public THistoryPlotOverlay {
 public:
  struct TLane {
    QString Caption;
    std::vector<history::TLedRun> Runs;
  };
  // Told the lane's caption, the state and the time under the pointer.
  using THovered = std::function<void(const QString& caption, int state, int64_t at)>;
  // anchor: a series attached to the time axis and the lanes' axis, by
  // which a run is placed: lane i of n spans n - 1 - i + 0.15 to + 0.85 on
  // the lanes' axis, the first lane on top.
  THistoryLedBands(QChart* chart, QAbstractSeries* anchor, std::vector<TLane> lanes, THovered hovered);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 protected:
  bool ShowAt(QPointF position) override;

 private:
  QRectF Place(size_t lane, const history::TLedRun& run) const;

  QAbstractSeries* anchor_;
  std::vector<TLane> lanes_;
  THovered hovered_;
};

}  // namespace qz::app
