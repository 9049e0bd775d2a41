#include "history_value_lines.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace qz::app {

namespace {

std::vector<QAbstractSeries*> SeriesOf(const std::vector<THistoryValueLines::TLine>& lines) {
  std::vector<QAbstractSeries*> series;
  for (const THistoryValueLines::TLine& line : lines) series.push_back(line.Series);
  return series;
}

// How near the pointer must come to a point of a line to be told of it.
constexpr qreal kHoverReach = 5;
constexpr size_t kPointsAStroke = 8;

}  // namespace

THistoryValueLines::THistoryValueLines(QChart* chart, std::vector<TLine> lines, THovered hovered)
    : THistoryPlotOverlay(chart, SeriesOf(lines)), lines_(std::move(lines)), hovered_(std::move(hovered)) {
  // Above the LED bands, the grid and the axes; below the pings and the marks.
  setZValue(3.5);
}

const std::vector<std::vector<QPolygonF>>& THistoryValueLines::Placed() {
  if (!placed_.empty() || lines_.empty()) return placed_;
  placed_.resize(lines_.size());
  for (size_t line = 0; line < lines_.size(); ++line)
    for (const std::vector<QPointF>& piece : lines_[line].Pieces) {
      QPolygonF& placed = placed_[line].emplace_back();
      placed.reserve(static_cast<qsizetype>(piece.size()));
      for (const QPointF& point : piece) placed << chart_->mapToPosition(point, lines_[line].Series);
    }
  return placed_;
}

void THistoryValueLines::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setClipRect(chart_->plotArea());
  const auto& placed = Placed();
  for (size_t line = 0; line < lines_.size(); ++line) {
    if (!lines_[line].Series->isVisible()) continue;
    const QPen pen = lines_[line].Series->pen();
    painter->setPen(pen);
    for (const QPolygonF& piece : placed[line]) DrawPiece(*painter, pen, piece);
  }
}

void THistoryValueLines::DrawPiece(QPainter& painter, const QPen& pen, const QPolygonF& piece) {
  // A step of less than a pixel across (a column's smallest to largest
  // value, in a plot of many) is a rectangle the pen's width: a year's
  // envelope is thousands of them, and stroked as lines they held the
  // window's thread for tens of milliseconds (as one polyline, whose
  // outline crosses itself at every step, for seconds). The rest are
  // stroked a few points at a time.
  const qreal width = std::max<qreal>(pen.widthF(), 1);
  std::vector<QPointF> run;
  const auto stroke = [&] {
    for (size_t from = 0; from + 1 < run.size(); from += kPointsAStroke - 1)
      painter.drawPolyline(run.data() + from, static_cast<int>(std::min(kPointsAStroke, run.size() - from)));
    run.clear();
  };
  for (qsizetype i = 0; i < piece.size(); ++i) {
    run.push_back(piece[i]);
    if (i + 1 == piece.size() || std::abs(piece[i + 1].x() - piece[i].x()) >= 1) continue;
    stroke();
    const QPointF& from = piece[i];
    const QPointF& to = piece[i + 1];
    painter.fillRect(QRectF(from.x() - width / 2, std::min(from.y(), to.y()) - width / 2, width,
                            std::abs(to.y() - from.y()) + width),
                     pen.color());
  }
  stroke();
}

bool THistoryValueLines::ShowAt(QPointF position) {
  const auto& placed = Placed();
  // The point nearest the pointer, if it is near enough.
  qreal nearest = kHoverReach;
  const QPointF* told = nullptr;
  const TLine* toldLine = nullptr;
  for (size_t line = 0; line < lines_.size(); ++line)
    for (size_t piece = 0; piece < placed[line].size(); ++piece)
      for (qsizetype i = 0; i < placed[line][piece].size(); ++i)
        if (const qreal distance = QLineF(placed[line][piece][i], position).length(); distance <= nearest) {
          nearest = distance;
          told = &lines_[line].Pieces[piece][static_cast<size_t>(i)];
          toldLine = &lines_[line];
        }
  if (!told) return false;
  hovered_(toldLine->Series, told->y(), static_cast<int64_t>(told->x()));
  return true;
}

}  // namespace qz::app
