/*
 * Wraps what is to be kept into batches and hands them to a recorder that exists only after a
 * Start that found a store and until Stop. Outside that span the recording calls quietly do
 * nothing, so callers need not ask first. Start records the events this session already has, then
 * asks for the earlier ones, which arrive later through a callback. A count of unwritten readings
 * passes from Stop to the next Start through a small file.
 */
#include "history_recording.h"

#include <cstdio>
#include <cstdlib>

#include "history_recorder.h"
#include "text.h"
#include "text_file.h"

namespace qz::app {

history::TSample SampleOf(const DescriptionRecord& record, const TObjectReading& reading, char decimalSeparator,
                          TCodePage codePage) {
  // The raw value and the number go in as read; just the shown text and the caption are decoded
  // from the code page.
  return {record.Kind == RecordKind::StatusLed ? history::TSampleKind::Led : history::TSampleKind::Value, record.OID,
          reading.Raw, DecodeDeviceText(ShownReading(record, reading, decimalSeparator), codePage), reading.Number,
          DecodeDeviceText(record.Name, codePage)};
}

// How far back the events list of earlier sessions is shown at a start
// (within its bound of lines, and as long as the history keeps them).
constexpr int64_t kEarlierEventsDays = 7;

THistoryRecording::THistoryRecording(TNotice notice) : notice_(std::move(notice)) {}

THistoryRecording::~THistoryRecording() = default;

void THistoryRecording::Start(const TConfFile& conf, TEventLog& events, std::function<void()> earlierRead) {
  // getenv gives null for a variable that is not set, and a string must not be made from null, so
  // an empty one takes its place.
  const char* password = std::getenv("QZ_HISTORY_PASSWORD");
  const history::THistoryChoice choice = history::HistoryChoice(
      [&conf](const std::string& key) { return conf.Value("History/" + key); }, password ? password : "",
      history::ReadOwnersPasswordFile);
  // A problem is told but does not end the start by itself: what decides is whether a store was
  // chosen.
  if (!choice.Problem.empty()) notice_(QString::fromStdString(choice.Problem));
  if (!choice.Store) return;
  settings_ = choice.Store;
  recorder_ = std::make_unique<history::THistoryRecorder>(*choice.Store, notice_);
  // The events list of this session so far is kept; the earlier sessions' come back.
  const int64_t sessionStart = events.Events().empty() ? history::NowMs() : events.Events().front().FirstAtMs;
  for (const TEvent& event : events.Events()) RecordEvent(event);
  // The span asked for ends where this session's first event began, or now if there is none yet.
  LoadEarlierEvents(sessionStart, events, std::move(earlierRead));
  // The last session ended while the database did not answer.
  if (const TFileRead left = ReadFile(history::kUnwrittenHistoryFileName); left.Error.empty()) {
    notice_(tr("History: %1 readings of the last session were not written (the database did not answer "
               "when the program ended)")
                .arg(QString::fromStdString(Trimmed(left.Bytes, " \r\n"))));
    // Removed once told, or each later start would report the same loss again.
    std::remove(history::kUnwrittenHistoryFileName);
  }
}

// The span is 7 * 24 * 3,600,000 = 604,800,000 ms back from before. The callback holds events by
// reference, so the log must outlive the read. With no lines found earlierRead is not called.
void THistoryRecording::LoadEarlierEvents(int64_t before, TEventLog& events, std::function<void()> earlierRead) {
  // Through the recorder's connection: a second one would race it while it
  // makes a new file or brings an older one up to date.
  recorder_->ReadEventLines(before - kEarlierEventsDays * 24 * 3'600'000LL, before, TEventLog::kMostEvents,
                            [&events, earlierRead = std::move(earlierRead)](std::vector<history::TEventLine> lines) {
                              if (lines.empty()) return;
                              std::vector<TEvent> earlier;
                              for (history::TEventLine& line : lines)
                                earlier.push_back({line.At, std::move(line.Device), std::move(line.Text), line.Problem,
                                                   line.Repeats, line.FirstAt, true});
                              // The lines go in first, so that earlierRead finds them in the log.
                              events.TakeEarlier(earlier);
                              earlierRead();
                            });
}

void THistoryRecording::Stop() {
  if (!recorder_) return;
  if (const size_t unwritten = recorder_->Stop(history::THistoryRecorder::kStopWait); unwritten > 0)
    WriteWholeFile(history::kUnwrittenHistoryFileName, std::to_string(unwritten) + "\r\n");
  // From here Recording() is false and a second Stop returns at once; settings_ stays, so Store()
  // still names the store.
  recorder_.reset();
}

void THistoryRecording::Record(history::TBatch&& batch) {
  if (recorder_) recorder_->Record(std::move(batch));
}

void THistoryRecording::RecordReading(history::TReading&& reading) {
  history::TBatch batch;
  batch.Readings.push_back(std::move(reading));
  Record(std::move(batch));
}

void THistoryRecording::RecordEvent(const TEvent& event) {
  history::TBatch batch;
  // The fields are filled by position, and the first time stands before the latest one here, while
  // TEvent begins with the latest: swapped, they would still compile.
  batch.Events.push_back({event.FirstAtMs, event.AtMs, event.Device, event.Text, event.Problem, event.Repeats});
  Record(std::move(batch));
}

void THistoryRecording::RecordPing(const history::TDeviceKey& device, std::optional<int32_t> roundTripMs) {
  if (recorder_) recorder_->RecordPing({device, history::NowMs(), roundTripMs});
}

void THistoryRecording::RecordWrite(const history::TDeviceKey& device, history::TWriteKind kind, const QString& object,
                                    const QString& written, const std::string& result, const QString& readBack) {
  history::TBatch batch;
  batch.Writes.push_back({device, history::NowMs(), kind, object.toStdString(), written.toStdString(), result,
                          readBack.toStdString()});
  Record(std::move(batch));
}

void THistoryRecording::Flush() {
  if (recorder_) recorder_->Flush();
}

void THistoryRecording::WhenWritten(std::function<void()> call) {
  // With the history off, call is dropped without being run, so nothing may depend on it coming.
  if (recorder_) recorder_->WhenWritten(std::move(call));
}

}  // namespace qz::app
