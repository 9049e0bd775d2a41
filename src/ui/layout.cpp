/*
 * Measures how much wider a font draws a probe text than the font of the layout did, and places
 * labels, boxes, groups and separators at measures multiplied by that ratio. Labels beside or
 * above a control are placed from its actual geometry, so the control must have its place first.
 */
#include "layout.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace qz::app {
namespace {

// Captions of the window, and how wide they are in the font of the layout.
const char* const kProbe = "sysLocation Read community Firmware vers. Measured values";
constexpr double kProbeWidthAsLaidOut = 373;

}  // namespace

double LayoutScale(const QFont& font) {
  // A font that draws the probe 466.25 pixels wide gives 1.25, and a measure of 82 then becomes
  // 103 (102.5 rounded up); a narrower font gives 1.0.
  return std::max(1.0, QFontMetricsF(font).horizontalAdvance(kProbe) / kProbeWidthAsLaidOut);
}

QFont ShownFont() {
  QLabel probe;
  // A style sheet's font reaches a widget when it is polished, which otherwise waits until it is
  // first shown.
  probe.ensurePolished();
  return probe.font();
}

QLabel* TLayout::Label(QWidget* parent, const QString& caption, int left, int top) const {
  auto* label = new QLabel(caption, parent);
  label->adjustSize();
  label->move(S(left), S(top));
  label->show();
  return label;
}

QLabel* TLayout::LabelLeftOf(QWidget* control, const QString& text) const {
  auto* label = new QLabel(text, control->parentWidget());
  label->adjustSize();
  // The control's own measures are scaled already; only the gap goes through S().
  label->move(control->x() - label->width() - S(4), control->y() + (control->height() - label->height()) / 2);
  return label;
}

QLabel* TLayout::LabelAbove(QWidget* control, const QString& text) const {
  auto* label = new QLabel(text, control->parentWidget());
  label->adjustSize();
  label->move(control->x(), control->y() - label->height() - S(2));
  return label;
}

QLineEdit* TLayout::Edit(QWidget* parent, const char* name, int left, int top, int width, bool readOnly) const {
  auto* edit = Place(new QLineEdit(parent), name, left, top, width);
  edit->setReadOnly(readOnly);
  if (readOnly) edit->setFocusPolicy(Qt::ClickFocus);
  return edit;
}

QGroupBox* TLayout::Group(QWidget* parent, const char* name, const QString& title, int left, int top, int width,
                          int height, bool centred) const {
  auto* box = Place(new QGroupBox(title, parent), name, left, top, width, height);
  if (centred) box->setAlignment(Qt::AlignHCenter);
  return box;
}

QFrame* TLayout::Separator(QWidget* parent, const char* name, int top) const {
  auto* panel = Place(new QFrame(parent), name, 0, top, 652, 5);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return panel;
}

}  // namespace qz::app
