#pragma once
// The device history as the window and the watcher record it: what each
// fill, refresh, ping, write and rename of the selected device showed, what
// the fleet and the traps saw, and the events list's lines, handed to the
// recorder, which writes them on a thread of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QString>

#include "conf_file.h"
#include "device_model.h"
#include "device_text.h"
#include "event_log.h"
#include "history_settings.h"
#include "history_types.h"
#include "value_limits.h"

namespace qz::history {
class THistoryRecorder;
}

namespace qz::app {

// A record's reading as the history keeps it, from the panel and the fleet
// alike: under its OID, its caption and what it shows as text of the code page.
history::TSample SampleOf(const DescriptionRecord& record, const TObjectReading& reading, char decimalSeparator,
                          TCodePage codePage);

class THistoryRecording {
  Q_DECLARE_TR_FUNCTIONS(THistoryRecording)
 public:
  using TNotice = std::function<void(const QString& text)>;
  // notice: where what the recording has to say goes.
  explicit THistoryRecording(TNotice notice);
  ~THistoryRecording();

  // Starts recording as [History] of the conf says, with events (this
  // session's so far) recorded; the earlier sessions' lines are put before
  // them when read, and earlierRead is told.
  void Start(const TConfFile& conf, TEventLog& events, std::function<void()> earlierRead);
  // Ends the recording, waiting a bounded time for the database; what it
  // could not write is counted in history::kUnwrittenHistoryFileName for
  // the next start.
  void Stop();
  bool Recording() const { return recorder_ != nullptr; }

  void Record(history::TBatch&& batch);
  void RecordReading(history::TReading&& reading);
  void RecordEvent(const TEvent& event);
  void RecordPing(const history::TDeviceKey& device, std::optional<int32_t> roundTripMs);
  void RecordWrite(const history::TDeviceKey& device, history::TWriteKind kind, const QString& object,
                   const QString& written, const std::string& result, const QString& readBack);
  // Waits until everything recorded so far is written (for the tests).
  void Flush();

  // Where the history is kept; none when it is off.
  const std::optional<history::TStoreSettings>& Store() const { return settings_; }
  // call runs on this thread once what was recorded before now is written.
  void WhenWritten(std::function<void()> call);

 private:
  void LoadEarlierEvents(int64_t before, TEventLog& events, std::function<void()> earlierRead);

  TNotice notice_;
  // Null when the history is off.
  std::unique_ptr<history::THistoryRecorder> recorder_;
  std::optional<history::TStoreSettings> settings_;
};

}  // namespace qz::app
