/*
 * Drives widgets from a test and watches them through polling timers: WaitUntil runs short event
 * loops until a condition holds, while the timer classes act or measure from whatever event loop
 * is running on their thread. Those timers stand still while code runs without handling events,
 * which is the pause that TimerGapWatch measures.
 */
#include "gui.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTest>

namespace qz::test {

void ChooseInOpenList(QComboBox* box, int row) {
  box->setFocus();
  box->showPopup();
  QAbstractItemView* list = box->view();
  list->setCurrentIndex(list->model()->index(row, box->modelColumn(), box->rootModelIndex()));
  QTest::keyClick(list, Qt::Key_Return);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    // A real event loop, which blocks and so lets the window's idle work run.
    QEventLoop loop;
    QTimer::singleShot(pollMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

WhenDuringWork::WhenDuringWork(std::function<bool()> condition, std::function<void()> action) {
  connect(&timer_, &QTimer::timeout, this, [this, condition = std::move(condition), action = std::move(action)] {
    if (done_ || !condition()) return;
    // Marked done and stopped before action runs, since action may itself handle events and would
    // otherwise be started a second time by this timer.
    done_ = true;
    timer_.stop();
    action();
  });
  timer_.start(2);
}

MessageBoxCatcher::MessageBoxCatcher() : answer_(QMessageBox::Ok) {
  connect(&timer_, &QTimer::timeout, this, &MessageBoxCatcher::Poll);
  timer_.start(5);
}

void MessageBoxCatcher::Poll() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    // A closed box can still exist, and would be counted again without this check.
    if (!box || !box->isVisible()) continue;
    texts_ << box->text();
    // A box of questions tells its answer by the button clicked.
    if (QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(answer_)))
      button->click();
    else
      box->done(QMessageBox::Ok);
  }
}

TimerGapWatch::TimerGapWatch() : last_(std::chrono::steady_clock::now()) {
  connect(&timer_, &QTimer::timeout, this, [this] {
    // A punctual tick is itself a gap of about 10 ms; a loop blocked for 300 ms gives about 300.
    const auto now = std::chrono::steady_clock::now();
    longest_ = std::max(longest_, std::chrono::duration_cast<std::chrono::milliseconds>(now - last_));
    last_ = now;
  });
  timer_.start(10);
}

std::chrono::milliseconds TimerGapWatch::Longest() const {
  return std::max(longest_,
                  std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_));
}

}  // namespace qz::test
