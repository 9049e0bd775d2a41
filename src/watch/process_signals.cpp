/*
 * Brings a signal or console event from wherever the system delivers it into Qt's event loop.
 * Elsewhere than on Windows the handler writes a byte into a pipe, whose read end wakes a notifier
 * that calls TakeNoted; on Windows the handler queues StopAsked itself. The system's handlers take
 * no object, so what they need is kept in variables of the file.
 */
#include "process_signals.h"

#ifdef _WIN32
#include <windows.h>

#include <QCoreApplication>
#include <QPointer>
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#endif

namespace qz::app {

#ifdef _WIN32

namespace {

TProcessSignals* listening = nullptr;

BOOL WINAPI NoteConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
      event != CTRL_SHUTDOWN_EVENT)
    return FALSE;
  // Called on a thread of the system's: the stop is queued to the object's thread.
  if (listening) QMetaObject::invokeMethod(listening, &TProcessSignals::StopAsked, Qt::QueuedConnection);
  // TRUE says the event is dealt with; otherwise the default handler would end the process at
  // Ctrl+C.
  return TRUE;
}

}  // namespace

TProcessSignals::TProcessSignals(QObject* parent) : QObject(parent) {
  listening = this;
  SetConsoleCtrlHandler(NoteConsoleEvent, TRUE);
}

TProcessSignals::~TProcessSignals() {
  SetConsoleCtrlHandler(NoteConsoleEvent, FALSE);
  listening = nullptr;
}

void TProcessSignals::TakeNoted() {}

#else

namespace {

// The pipe the handler writes each signal's number into.
int notedSignals[2] = {-1, -1};

void NoteSignal(int number) {
  // The handler may interrupt code that is about to read errno, which write can change.
  const int saved = errno;
  const char noted = static_cast<char>(number);
  // A full pipe already holds enough to wake the reader.
  [[maybe_unused]] const ssize_t written = write(notedSignals[1], &noted, 1);
  errno = saved;
}

constexpr int kHandled[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

TProcessSignals::TProcessSignals(QObject* parent) : QObject(parent) {
  // Non-blocking matters at both ends: the handler must not hang on a full pipe, and TakeNoted's
  // loop ends when the pipe is empty. Without a pipe the signals keep their default actions.
  if (pipe2(notedSignals, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(notedSignals[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] { TakeNoted(); });
  struct sigaction action = {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kHandled) sigaction(number, &action, nullptr);
}

TProcessSignals::~TProcessSignals() {
  // The handlers go before the pipe is closed, or a late signal would write to a closed
  // descriptor.
  for (const int number : kHandled) std::signal(number, SIG_DFL);
  for (int& end : notedSignals) {
    if (end >= 0) close(end);
    end = -1;
  }
}

void TProcessSignals::TakeNoted() {
  char noted[64];
  ssize_t count;
  while ((count = read(notedSignals[0], noted, sizeof noted)) > 0)
    for (ssize_t i = 0; i < count; ++i) {
      if (noted[i] == SIGHUP)
        emit ReloadAsked();
      else
        emit StopAsked();
    }
}

#endif

}  // namespace qz::app
