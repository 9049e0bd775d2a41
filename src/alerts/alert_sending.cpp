/*
 * Delivers one alert through libcurl, as a mail or as an HTTP POST, and turns the outcome into a
 * TSent. Both senders take a handle from Easy, which sets the limits they share, add their own
 * options and then block in curl_easy_perform on the caller's thread. libcurl keeps bare pointers
 * to the stop flag, the error buffer, the lists and the upload state, so these must outlive the
 * transfer. A failed transfer is put into words by ProblemOf.
 */
#include "alert_sending.h"

#include <curl/curl.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "inventory.h"

namespace qz::alerts {
namespace {

// call_once makes senders that arrive together wait until the one global initialisation is done,
// so no handle is created before it.
void StartCurlOnce() {
  static std::once_flag started;
  std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TCurl = std::unique_ptr<CURL, TCurlFree>;
using TList = std::unique_ptr<curl_slist, TCurlFree>;

// What libcurl reads of the message to send.
struct TUpload {
  const std::string* Text;
  size_t Sent = 0;
};

// Hands out the message piece by piece: with a 10-byte text and a 4-byte buffer the calls return
// 4, 4, 2 and then 0, and the 0 tells libcurl that the upload is complete.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* data) {
  auto* upload = static_cast<TUpload*>(data);
  const size_t part = std::min(size * count, upload->Text->size() - upload->Sent);
  std::memcpy(buffer, upload->Text->data() + upload->Sent, part);
  upload->Sent += part;
  return part;
}

// Claims the whole block as consumed, since a smaller count would make libcurl fail the transfer.
// With no write callback the answer's body would go to stdout.
size_t IgnoreAnswer(char*, size_t size, size_t count, void*) { return size * count; }

// A nonzero return makes libcurl abandon the transfer with CURLE_ABORTED_BY_CALLBACK, which
// ProblemOf words as "stopped".
int StopWhenAsked(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(data)->load() ? 1 : 0;
}

TCurl Easy(const std::string& url, int timeoutMs, bool insecure, const std::atomic<bool>& stop) {
  StartCurlOnce();
  TCurl curl(curl_easy_init());
  if (!curl) return curl;
  CURL* easy = curl.get();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
  // Keeps libcurl from using signals for its timeouts, which would not suit a process with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Only the route's own protocols, and no redirect elsewhere.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp,smtps,http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, insecure ? 0L : 1L);
  // The value 2 demands that the certificate name the host being contacted, a separate check from
  // the chain of trust above.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, insecure ? 0L : 2L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, StopWhenAsked);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &stop);
  // libcurl calls the progress function only while NOPROGRESS is 0, so without this line stop
  // would have no effect.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  return curl;
}

std::string ProblemOf(CURLcode code, const char* detail) {
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
      return std::string("the server's certificate is not trusted (") + detail + ")";
    case CURLE_OPERATION_TIMEDOUT:
      return "no answer in time";
    case CURLE_COULDNT_CONNECT:
      return "the server refused the connection";
    case CURLE_USE_SSL_FAILED:
      return "the server offers no STARTTLS";
    case CURLE_LOGIN_DENIED:
      return "the server refused the account";
    case CURLE_ABORTED_BY_CALLBACK:
      return "stopped";
    default:
      // An empty detail means libcurl wrote nothing to the error buffer, so the general text for
      // the code stands in.
      return *detail ? detail : curl_easy_strerror(code);
  }
}

}  // namespace

TSent SendMail(const app::TAlertRoute& route, const std::string& message, int timeoutMs,
               const std::atomic<bool>& stop) {
  TCurl curl = Easy(route.Server, timeoutMs, route.Insecure, stop);
  if (!curl) return {false, "libcurl could not start"};
  CURL* easy = curl.get();
  char detail[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
  if (route.Server.rfind("smtp://", 0) == 0)
    curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(route.TlsRequired ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  if (!route.User.empty()) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, route.User.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, route.Password.c_str());
  }
  const std::string from = "<" + route.From + ">";
  curl_easy_setopt(easy, CURLOPT_MAIL_FROM, from.c_str());
  curl_slist* recipients = nullptr;
  for (const std::string& to : route.To) recipients = curl_slist_append(recipients, ("<" + to + ">").c_str());
  // curl_slist_append copies each string, so the temporaries may go, but libcurl does not copy the
  // list itself. This owner frees it when the function returns, after the transfer.
  const TList recipientList(recipients);
  curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients);
  TUpload upload{&message};
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(easy, CURLOPT_READDATA, &upload);
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
  const CURLcode code = curl_easy_perform(easy);
  if (code == CURLE_OK) return {true, {}};
  long reply = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply);
  std::string problem = ProblemOf(code, detail);
  // The reply code stays 0 when the server never answered, so only a real refusal is appended,
  // such as " (SMTP 550)".
  if (reply >= 400) problem += " (SMTP " + std::to_string(reply) + ")";
  return {false, problem};
}

TSent PostJson(const app::TAlertRoute& route, const std::string& json, int timeoutMs, const std::atomic<bool>& stop) {
  TCurl curl = Easy(route.Url, timeoutMs, route.Insecure, stop);
  if (!curl) return {false, "libcurl could not start"};
  CURL* easy = curl.get();
  char detail[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
  const TList headers(curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
  // libcurl keeps this pointer without copying the text, so json has to stay unchanged until
  // curl_easy_perform returns.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, json.c_str());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(json.size()));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, IgnoreAnswer);
  const CURLcode code = curl_easy_perform(easy);
  if (code != CURLE_OK) return {false, ProblemOf(code, detail)};
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300) return {false, "HTTP " + std::to_string(status)};
  return {true, {}};
}

// Works in UTC, which is why the offset can be the fixed +0000. tm_mon and tm_wday count from 0
// and tm_year from 1900, so 11 picks "Dec" and 126 prints as 2026.
std::string MailDate(int64_t ms) {
  const std::tm utc = app::UtcTime(ms);
  // The names RFC 5322 wants, whatever the locale.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[48];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday], utc.tm_mday,
                kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

}  // namespace qz::alerts
