#pragma once
// The watcher's /metrics endpoint ([Watch] Metrics = ADDRESS:PORT), served
// by libmicrohttpd on a thread of its own: what the last cycle published,
// to any number of scrapers, without waiting for the watch. Only the
// address given is bound.
#include <memory>
#include <mutex>
#include <string>

struct MHD_Daemon;

namespace qz::alerts {

class TMetricsServer {
 public:
  // listen: "127.0.0.1:9387". Problem() says why nothing listens.
  explicit TMetricsServer(const std::string& listen);
  ~TMetricsServer();
  TMetricsServer(const TMetricsServer&) = delete;
  TMetricsServer& operator=(const TMetricsServer&) = delete;

  const std::string& Problem() const { return problem_; }
  // What /metrics answers from now on.
  void Publish(std::string body);
  std::shared_ptr<const std::string> Published() const;

 private:
  MHD_Daemon* daemon_ = nullptr;
  std::string problem_;
  mutable std::mutex mutex_;
  std::shared_ptr<const std::string> body_ = std::make_shared<const std::string>();
};

}  // namespace qz::alerts
