#pragma once
// What is written into the history: a batch of readings, pings, writes and
// event lines in one transaction, the hourly and ten-minute rollups kept as
// the rows come.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "history_types.h"
#include "store_connection.h"

namespace qz::history {

class THistoryWriter {
 public:
  explicit THistoryWriter(TStoreConnection& db) : db_(db) {}

  // One transaction; empty, or why it failed (nothing of it is kept then).
  std::string Write(const TBatch& batch);
  // After a batch that was not written, or the database closed.
  void ForgetWhatWasWritten();

 private:
  // The key of a sample's series, which keeps the caption it is named by;
  // the first time a series is recorded under its key, the readings
  // recorded before under its caption become its own. -1 when the database
  // failed.
  long long SeriesId(long long deviceId, const TSample& sample);
  // A series holds one reading a millisecond and a device one ping: the
  // ones of a key given the same time one after another (a burst) are
  // written a millisecond apart, so that none is lost.
  struct TLastTime {
    int64_t Given;
    int64_t Written;
  };
  static int64_t DistinctTime(std::map<long long, TLastTime>& last, long long key, int64_t at);

  TStoreConnection& db_;
  // The series this store has recorded (device, kind, object): its key is
  // looked up and its caption written when the caption changes, not with
  // every reading.
  struct TKnownSeries {
    std::string Caption;
    long long Id = -1;
  };
  std::map<std::tuple<long long, int, std::string>, TKnownSeries> seriesIds_;
  // The time of the last reading of each series and ping of each device
  // this store wrote.
  std::map<long long, TLastTime> lastReadingAt_;
  std::map<long long, TLastTime> lastPingAt_;
};

}  // namespace qz::history
