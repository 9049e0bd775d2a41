/*
 * Runs commands as child processes, a bounded number at once, with the rest waiting in the order
 * given. Run queues and StartWaiting starts; however a program ends, its slot is freed in one
 * place, which then starts the next. The queue and the count have no lock, so Run belongs on the
 * object's own thread.
 */
#include "program_runner.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>
#include <QVariant>

#include "plain_text.h"

namespace qz::app {

QStringList ProgramArguments(const std::string& commandLine, const TRouteChange& change) {
  QStringList arguments = QProcess::splitCommand(QString::fromStdString(commandLine));
  if (arguments.isEmpty()) return arguments;
  constexpr int kMostArgumentChars = 1000;
  // The change is added after the command line is split, so a device name with spaces stays one
  // argument.
  arguments << QString::fromStdString(change.Address)
            << PlainText(QString::fromStdString(change.Name), kMostArgumentChars)
            << PlainText(QString::fromStdString(change.Type), kMostArgumentChars) << FleetMarkName(change.Now)
            << PlainText(QString::fromStdString(change.What), kMostArgumentChars);
  return arguments;
}

TProgramRunner::TProgramRunner(std::function<void(const QString&, const QString&)> said, QObject* parent)
    : QObject(parent), said_(std::move(said)) {}

TProgramRunner::~TProgramRunner() {
  // A program under way (a mail or a text message being sent) is given a
  // moment to end before the program does.
  QDeadlineTimer deadline(kWaitAtEndMs);
  for (QProcess* process : findChildren<QProcess*>()) {
    // Without this a program ending during the wait would report back and start the next waiting
    // one in the middle of the destruction.
    process->disconnect();
    // One deadline serves them all, so each wait gets what the earlier ones left. It is held at 0
    // because a negative time would mean waiting without limit.
    process->waitForFinished(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
  }
}

bool TProgramRunner::Run(QStringList arguments) {
  // No command is nothing to do, not a dropped one.
  if (arguments.isEmpty()) return true;
  if (waiting_.size() >= kMostWaiting) {
    ++dropped_;
    return false;
  }
  waiting_.push_back(std::move(arguments));
  StartWaiting();
  return true;
}

void TProgramRunner::StartWaiting() {
  while (running_ < kMostRunning && !waiting_.empty()) {
    QStringList arguments = std::move(waiting_.front());
    waiting_.pop_front();
    const QString program = arguments.takeFirst();
    auto* process = new QProcess(this);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Counted before the start, so that a failure told from within start finds its slot already
    // taken.
    ++running_;
    const auto ended = [this, process, program](const QString& problem) {
      if (!problem.isEmpty()) said_(program, problem);
      // Cutting the signals keeps a process from being ended twice, which would free two slots for
      // one. It is deleted later because this runs inside its own signal.
      process->disconnect();
      process->deleteLater();
      --running_;
      StartWaiting();
    };
    connect(process, &QProcess::finished, this, [process, ended](int code, QProcess::ExitStatus status) {
      // Asked first, since a killed program also counts as not having exited normally.
      if (process->property("timedOut").toBool())
        ended(tr("ran longer than %1 s and was stopped").arg(kTimeLimitMs / 1000));
      else if (status != QProcess::NormalExit)
        ended(tr("ended abnormally"));
      else
        ended(code == 0 ? QString() : tr("ended with exit code %1").arg(code));
    });
    connect(process, &QProcess::errorOccurred, this, [process, ended](QProcess::ProcessError error) {
      // A program that did not start sends no finished signal; after the other errors the slot
      // waits for that signal.
      if (error == QProcess::FailedToStart) ended(tr("did not start: %1").arg(process->errorString()));
    });
    // The process is the timer's context, so the call lapses if it is deleted before the limit.
    QTimer::singleShot(kTimeLimitMs, process, [process] {
      process->setProperty("timedOut", true);
      process->kill();
    });
    process->start(program, arguments);
  }
}

}  // namespace qz::app
