/*
 * Serves the last published text over HTTP from a libmicrohttpd thread. The constructor checks the
 * address and starts the daemon, or leaves the reason in problem_. Publish and Published exchange
 * a shared pointer under mutex_, so Answer can go on sending an old body while a new one takes its
 * place.
 */
#include "metrics_server.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "text.h"

namespace qz::alerts {
namespace {

MHD_Result Answer(void* server, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char*, size_t*, void**) {
  const bool get = std::strcmp(method, "GET") == 0 || std::strcmp(method, "HEAD") == 0;
  const bool metrics = std::strcmp(url, "/metrics") == 0;
  const std::shared_ptr<const std::string> body =
      get && metrics ? static_cast<TMetricsServer*>(server)->Published() : std::make_shared<const std::string>();
  // The response reads the body in place: the copy it holds stays until the response is sent.
  auto* kept = new std::shared_ptr<const std::string>(body);
  MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
      (*kept)->size(), const_cast<char*>((*kept)->data()),
      [](void* held) { delete static_cast<std::shared_ptr<const std::string>*>(held); }, kept);
  // With no response object the free callback will never run, so the holder is deleted here.
  if (!response) {
    delete kept;
    return MHD_NO;
  }
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; version=0.0.4; charset=utf-8");
  const unsigned status = !get ? MHD_HTTP_METHOD_NOT_ALLOWED : metrics ? MHD_HTTP_OK : MHD_HTTP_NOT_FOUND;
  if (!get) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
  const MHD_Result queued = MHD_queue_response(connection, status, response);
  // Gives up only this function's reference. The queued response keeps its own, and the holder is
  // freed once that is released.
  MHD_destroy_response(response);
  return queued;
}

}  // namespace

TMetricsServer::TMetricsServer(const std::string& listen) {
  const size_t colon = listen.rfind(':');
  sockaddr_in address{};
  address.sin_family = AF_INET;
  int32_t port = 0;
  // inet_pton takes only a dotted IPv4 address and resolves no names, so "localhost:9387" is
  // refused, as are a missing colon and port 0.
  if (colon == std::string::npos || inet_pton(AF_INET, listen.substr(0, colon).c_str(), &address.sin_addr) != 1 ||
      !ParseInt32(listen.substr(colon + 1), port) || port < 1 || port > 65535) {
    problem_ = "\"" + listen + "\" is not ADDRESS:PORT (such as 127.0.0.1:9387)";
    return;
  }
  address.sin_port = htons(static_cast<uint16_t>(port));
  daemon_ = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD, static_cast<uint16_t>(port), nullptr, nullptr, &Answer,
                             this, MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_CONNECTION_LIMIT, 16U,
                             MHD_OPTION_CONNECTION_TIMEOUT, 10U, MHD_OPTION_END);
  if (!daemon_) problem_ = listen + " cannot be listened on (" + std::strerror(errno) + ")";
}

TMetricsServer::~TMetricsServer() {
  // Stopping the daemon ends its thread before mutex_ and body_, which Answer uses, are destroyed.
  if (daemon_) MHD_stop_daemon(daemon_);
}

void TMetricsServer::Publish(std::string body) {
  // The new text is wrapped before the lock is taken, so readers wait only for a pointer to
  // change.
  auto published = std::make_shared<const std::string>(std::move(body));
  std::lock_guard lock(mutex_);
  body_ = std::move(published);
}

std::shared_ptr<const std::string> TMetricsServer::Published() const {
  std::lock_guard lock(mutex_);
  return body_;
}

}  // namespace qz::alerts
