#pragma once
// The signals that end or refresh a program without a window, told through
// the event loop: SIGTERM and SIGINT (on Windows, Ctrl+C and the console
// closing) ask it to stop, SIGHUP to read its settings again. The handler
// only notes the signal; everything else runs on the object's thread.
#include <QObject>

namespace qz::app {

class TProcessSignals : public QObject {
  Q_OBJECT

 public:
  // One at a time: it owns the process's handlers while it lives.
  explicit TProcessSignals(QObject* parent = nullptr);
  ~TProcessSignals() override;
  TProcessSignals(const TProcessSignals&) = delete;
  TProcessSignals& operator=(const TProcessSignals&) = delete;

 signals:
  void StopAsked();
  void ReloadAsked();

 private:
  void TakeNoted();
};

}  // namespace qz::app
