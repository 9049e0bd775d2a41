#pragma once
// The programs the watch runs (OnChange, a route's program): each run
// directly, never through a shell, so that a device's name is an argument
// and not a command; a few at a time, a bounded number waiting, each
// stopped after its time limit. What goes wrong is said through the
// program's messages.
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>
#include <string>

#include "alert_routes.h"

namespace qz::app {

// A program's command line (split as a shell would, but run without one)
// with the change after it: the device's address, name, type, state and
// what changed, each as plain text of bounded length.
QStringList ProgramArguments(const std::string& commandLine, const TRouteChange& change);

class TProgramRunner : public QObject {
  Q_OBJECT

 public:
  // said: tells what went wrong with a program ("did not start: ...",
  // "ended with exit code 2"), with the program's name.
  TProgramRunner(std::function<void(const QString& program, const QString& problem)> said, QObject* parent = nullptr);
  // Waits a bounded time (kWaitAtEndMs, all together) for the programs still running.
  ~TProgramRunner() override;

  // The program and its arguments; false when too many wait already.
  bool Run(QStringList arguments);
  // Programs not run for want of room.
  size_t Dropped() const { return dropped_; }

  static constexpr int kMostRunning = 4;
  static constexpr size_t kMostWaiting = 64;
  static constexpr int kTimeLimitMs = 10000;
  static constexpr int kWaitAtEndMs = 3000;

 private:
  void StartWaiting();

  std::function<void(const QString&, const QString&)> said_;
  std::deque<QStringList> waiting_;
  int running_ = 0;
  size_t dropped_ = 0;
};

}  // namespace qz::app
