#pragma once
// Sending what an alert route carries: a mail to its SMTP server (STARTTLS
// unless the route turns it off, the server's certificate checked unless the
// route says otherwise, its account's password from the secrets file) or a
// JSON document POSTed to its webhook, through libcurl. Plain C++: each call
// waits for its answer, on the caller's thread, at most timeoutMs, and ends
// early when stop is set.
#include <atomic>
#include <string>

#include "alert_routes.h"

namespace qz::alerts {

struct TSent {
  bool Delivered = false;
  // Why not, in the words of the server or the library ("the server's
  // certificate is not trusted", "HTTP 500", "timed out").
  std::string Problem;
};

TSent SendMail(const app::TAlertRoute& route, const std::string& message, int timeoutMs, const std::atomic<bool>& stop);
TSent PostJson(const app::TAlertRoute& route, const std::string& json, int timeoutMs, const std::atomic<bool>& stop);

// "Thu, 17 Dec 2026 09:33:20 +0000": the Date header of a mail sent at ms since 1970.
std::string MailDate(int64_t ms);

}  // namespace qz::alerts
