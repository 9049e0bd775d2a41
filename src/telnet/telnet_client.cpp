/*
 * Splits a Telnet session over two threads. The reader thread runs what it reads through the
 * parser and appends the remaining text to a shared delivery record, which a call posted to the
 * window's thread empties piece by piece. The parser's callbacks run on the reader thread, inside
 * Parse, and its replies go straight to Write. A disconnect wakes the reader, joins it and only
 * then releases the socket.
 */
#include "telnet_client.h"

#include <algorithm>
#include <utility>

#include "net_errors.h"

namespace qz::telnet {

TTelnetClient::TTelnetClient() {
  Port = 23;
  parser_.OnReply = [this](const std::string& reply) { Write(reply); };
  parser_.OnCommand = [this](TTelnetCommand command) {
    if (OnTelnetCommand) OnTelnetCommand(command);
  };
  parser_.OnIacSeen = [this] { iacSeen_ = true; };
  parser_.OnSubnegotiationDropped = [this](uint8_t option, size_t length) {
    if (OnSubnegotiationDropped) OnSubnegotiationDropped(option, length);
  };
  parser_.OnWindowSizeOption = [this](bool on) {
    // The flag and the first size share one lock, so a SetWindowSize at the same moment either
    // changed the size before it is read here or sees the flag and sends the new size afterwards.
    std::lock_guard lock(windowSizeMutex_);
    windowSizeWanted_ = on;
    if (on) Write(WindowSizeSubnegotiation(columns_, rows_));
  };
}

TTelnetClient::~TTelnetClient() {
  if (Connected()) Disconnect();
  EndReader();
}

void TTelnetClient::Connect(int timeoutMs) {
  if (Connected()) throw EAlreadyConnected();
  // The reader left behind by a peer close ends here, before its socket goes.
  EndReader();
  // Nothing locks the parser, so it is reset only after the old reader has been joined.
  parser_.Reset();
  iacSeen_ = false;
  {
    std::lock_guard lock(windowSizeMutex_);
    windowSizeWanted_ = false;
  }
  TTcpClient::Connect(timeoutMs);
  if (OnConnect) OnConnect();
  // Disconnect leaves the old record closed for good, so a new connection needs a new one before
  // its reader starts.
  delivery_ = std::make_shared<TDelivery>();
  reader_ = std::make_unique<TWorkerThread>([this] { ReadStep(); });
  reader_->Start();
}

void TTelnetClient::EndReader() {
  // Ended before the pointer is cleared: the reader uses it to the last.
  if (reader_) reader_->Release();
  reader_.reset();
}

void TTelnetClient::ReadStep() {
  if (!OnDataAvailable) throw ETelnetNoDataHandler();
  std::string text;
  // When CheckForDisconnect throws, the text already parsed still goes to the window along with
  // the reason; the rethrow then ends the worker's loop.
  try {
    text = parser_.Parse(ReadAvailable());
    CheckForDisconnect(true, false);
  } catch (const std::exception& error) {
    Deliver(text, error.what());
    throw;
  }
  Deliver(text, std::nullopt);
}

void TTelnetClient::Deliver(const std::string& text, std::optional<std::string> end) {
  const std::shared_ptr<TDelivery> delivery = delivery_;
  std::unique_lock lock(delivery->mutex);
  delivery->room.wait(lock, [&] { return delivery->waiting.size() < kMostTextWaiting || delivery->closed; });
  if (delivery->closed) return;
  delivery->waiting += text;
  if (end) delivery->end = std::move(end);
  // While a drain is already posted it will pick up this text too, so at most one is queued.
  if (std::exchange(delivery->posted, true)) return;
  reader_->HandOverLater([this] { DrainDelivery(); });
}

void TTelnetClient::DrainDelivery() {
  const std::shared_ptr<TDelivery> delivery = delivery_;
  std::string piece;
  std::optional<std::string> end;
  {
    std::lock_guard lock(delivery->mutex);
    // With 600 KiB waiting, three drains take 256, 256 and 88 KiB; only the last clears posted and
    // takes the end reason, which therefore follows all the text.
    const size_t length = std::min(delivery->waiting.size(), kMostTextPerHandOver);
    piece = delivery->waiting.substr(0, length);
    delivery->waiting.erase(0, length);
    if (delivery->waiting.empty()) {
      delivery->posted = false;
      end = std::exchange(delivery->end, std::nullopt);
    } else if (reader_) {
      // The rest comes in later hand-overs, so the window handles its other
      // events in between.
      reader_->HandOverLater([this] { DrainDelivery(); });
    }
    delivery->room.notify_all();
  }
  OnDataAvailable(piece);
  if (end && OnReaderEnd) OnReaderEnd(*end);
}

void TTelnetClient::Disconnect() {
  if (reader_) {
    reader_->Terminate();
    reader_->CancelHandOvers();
  }
  if (delivery_) {
    std::lock_guard lock(delivery_->mutex);
    delivery_->closed = true;
    delivery_->room.notify_all();
  }
  iacSeen_ = false;
  TTcpClient::Disconnect();
  if (OnDisconnect) OnDisconnect();
  EndReader();
  ReleaseSocket();
}

// Before the first IAC from the peer, the octets 61 0D FF become 61 0D 0A FF FF; after it, 61 0D
// FF FF.
std::string TTelnetClient::Encoded(const std::string& characters) const {
  std::string bytes;
  bytes.reserve(characters.size());
  for (const char character : characters) {
    if (character == '\r')
      bytes += iacSeen_ ? "\r" : "\r\n";
    else if (static_cast<uint8_t>(character) == tn::IAC)
      bytes += "\xFF\xFF";
    else
      bytes += character;
  }
  return bytes;
}

void TTelnetClient::SendCh(char character) { Write(Encoded(std::string(1, character))); }

void TTelnetClient::SendText(const std::string& characters) { Write(Encoded(characters)); }

void TTelnetClient::SetWindowSize(uint16_t columns, uint16_t rows) {
  std::lock_guard lock(windowSizeMutex_);
  if (columns == columns_ && rows == rows_) return;
  columns_ = columns;
  rows_ = rows;
  if (windowSizeWanted_ && Connected()) Write(WindowSizeSubnegotiation(columns_, rows_));
}

// The text is empty once Disconnect has dropped the reader.
std::string TTelnetClient::ReaderEndText() const { return reader_ ? reader_->ExceptionText() : std::string(); }

}  // namespace qz::telnet
