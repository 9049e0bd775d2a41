#pragma once
// A file or address opened with the desktop's program for it. Where the
// desktop opens it through xdg-open, its exit status tells whether that
// worked: with no browser or viewer it fails at once ("no method
// available"), which the desktop services' call alone never reports.
#include <functional>

class QObject;
class QUrl;

namespace qz::app {

// How long a failure of the opener still means the document was never
// shown: an opener that waits for the browser it started reports the
// browser's end, much later.
constexpr int kOpenerVerdictMs = 15000;

// couldNot runs (in context's thread, unless context is gone) when url
// could not be opened, whatever the reason.
void OpenWithDesktop(const QUrl& url, QObject* context, std::function<void()> couldNot);

}  // namespace qz::app
