/*
 * Gives a url to xdg-open and judges by how that process ends whether the document was shown;
 * without xdg-open the return value of QDesktopServices decides at once. In the first case the
 * function returns before the outcome is known, and couldNot may run later from the process's
 * signals.
 */
#include "desktop_opener.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace qz::app {

void OpenWithDesktop(const QUrl& url, QObject* context, std::function<void()> couldNot) {
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(url)) couldNot();
    return;
  }
  // Not a child of the window: closing the window must not end a browser
  // the opener still waits for.
  auto* process = new QProcess;
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer started;
  started.start();
  QObject::connect(process, &QProcess::finished, context,
                   [couldNot, started](int code, QProcess::ExitStatus status) {
                     // Exit code 3 after 200 ms runs couldNot; the same code after 20000 ms, past
                     // kOpenerVerdictMs, does not.
                     if ((status != QProcess::NormalExit || code != 0) && started.elapsed() < kOpenerVerdictMs)
                       couldNot();
                   });
  QObject::connect(process, &QProcess::errorOccurred, context, [couldNot](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) couldNot();
  });
  // The process is its own context here, so it is freed even when context is gone. A failed start
  // gives no finished signal, hence the second connection.
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) process->deleteLater();
  });
  process->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
}

}  // namespace qz::app
