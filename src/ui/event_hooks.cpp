/*
 * Adds behaviour to existing widgets through event filters, without subclassing them. The
 * functions that take a widget create an EventHook, whose lambda sees each event first: true drops
 * the event, false lets it go on. Hooks are freed with their owner, so callers keep nothing.
 */
#include "event_hooks.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace qz::app {
namespace {

class EventHook : public QObject {
 public:
  // Filters the events of watched; goes with owner (watched, unless given).
  EventHook(QWidget* watched, std::function<bool(QEvent*)> filter, QObject* owner = nullptr)
      : QObject(owner ? owner : watched), filter_(std::move(filter)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override { return filter_(event); }

 private:
  std::function<bool(QEvent*)> filter_;
};

}  // namespace

// The listed keys can carry text in Qt, so they are excluded by key code. Backspace and Enter are
// not listed and count as characters when they have text.
bool TypesCharacter(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
      return false;
    default:
      return !event.text().isEmpty();
  }
}

void OnExit(QWidget* widget, std::function<void()> handler) {
  new EventHook(widget, [handler = std::move(handler)](QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) handler();
    }
    return false;
  });
}

void IgnoreWheelUnlessFocused(QWidget* widget) {
  // Strong focus leaves out focus by wheel; otherwise the wheel could itself give the focus and
  // pass the check below.
  widget->setFocusPolicy(Qt::StrongFocus);
  new EventHook(widget, [widget](QEvent* event) { return event->type() == QEvent::Wheel && !widget->hasFocus(); });
}

void FollowResize(QWidget* widget, QWidget* container, int follow) {
  const QRect placed = widget->geometry();
  const QSize containerPlaced = container->size();
  // Watches container but belongs to widget, so the lambda is gone once widget is deleted.
  new EventHook(
      container,
      [=](QEvent* event) {
        if (event->type() != QEvent::Resize) return false;
        // Always measured from the sizes at the call, so nothing adds up over many resizes. With
        // container placed at 400 wide, 460 widens a widget of 100 to 160, while 380 leaves it at
        // 100.
        const QSize grown = (container->size() - containerPlaced).expandedTo(QSize(0, 0));
        QRect now = placed;
        if (follow & kWiden) now.setWidth(placed.width() + grown.width());
        if (follow & kHeighten) now.setHeight(placed.height() + grown.height());
        if (follow & kMoveDown) now.moveTop(placed.top() + grown.height());
        widget->setGeometry(now);
        return false;
      },
      widget);
}

void OnKeyPress(QWidget* widget, std::function<bool(const QKeyEvent&)> discard) {
  new EventHook(widget, [discard = std::move(discard)](QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    return TypesCharacter(key) && discard(key);
  });
}

}  // namespace qz::app
