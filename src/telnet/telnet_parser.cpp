/*
 * Runs a state machine over the received octets, one at a time, and returns those that are data.
 * Option requests go to Negotiate, which compares them with the on/off tables and answers through
 * OnReply; sub-negotiation octets are collected until their end and then judged as a whole. The
 * state lives in the object, so a command may be cut anywhere between two Parse calls.
 */
#include "telnet_parser.h"

namespace qz::telnet {

// For 300 columns and 255 rows the sizes are 01 2C and 00 FF, and the whole message is FF FA 1F 01
// 2C 00 FF FF FF F0.
std::string WindowSizeSubnegotiation(uint16_t columns, uint16_t rows) {
  std::string bytes{static_cast<char>(tn::IAC), static_cast<char>(tn::SB), static_cast<char>(tn::NAWS)};
  for (const uint16_t size : {columns, rows})
    for (const auto octet : {static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size & 0xFF)}) {
      bytes += static_cast<char>(octet);
      if (octet == tn::IAC) bytes += static_cast<char>(octet);
    }
  return bytes + std::string{static_cast<char>(tn::IAC), static_cast<char>(tn::SE)};
}

void TTelnetParser::Reply(std::initializer_list<uint8_t> bytes) {
  if (OnReply) OnReply(std::string(bytes.begin(), bytes.end()));
}

void TTelnetParser::Reset() {
  state_ = State::Data;
  sbOption_ = 0;
  sbData_.clear();
  sbOverflow_ = false;
  sbLength_ = 0;
  // With the options off again, a new peer's first WILL ECHO counts as a change and is answered.
  ourOn_.fill(false);
  peerOn_.fill(false);
}

std::string TTelnetParser::Parse(const std::string& bytes) {
  std::string data;
  for (const char c : bytes) {
    // Plain char may be signed, and 255 would then compare as -1 and never equal IAC.
    const auto b = static_cast<uint8_t>(c);
    switch (state_) {
      case State::Data:
        if (b == tn::IAC) {
          if (OnIacSeen) OnIacSeen();
          state_ = State::Iac;
        } else {
          data += c;
        }
        break;
      case State::Iac:
        switch (b) {
          case tn::IAC: data += c; state_ = State::Data; break;
          case tn::WILL: state_ = State::Will; break;
          case tn::WONT: state_ = State::Wont; break;
          case tn::DO: state_ = State::Do; break;
          case tn::DONT: state_ = State::Dont; break;
          case tn::SB:
            sbData_.clear();
            sbOverflow_ = false;
            state_ = State::Sb;
            break;
          // These commands are two octets long, so the parser drops them unanswered and returns to
          // data.
          default: state_ = State::Data; break;  // EOR, SE, NOP, GA and the rest
        }
        break;
      case State::Will:
      case State::Wont:
      case State::Do:
      case State::Dont:
        Negotiate(state_, b);
        state_ = State::Data;
        break;
      case State::Sb:
        if (b == tn::IAC) {
          state_ = State::SbIac;
        } else {
          // The first octet after SB is the option; collecting starts with the next one.
          sbOption_ = b;
          sbData_.clear();
          sbOverflow_ = false;
          sbLength_ = 0;
          state_ = State::SbData;
        }
        break;
      case State::SbIac:
        state_ = State::Data;
        break;
      case State::SbData:
        if (b == tn::IAC) {
          state_ = State::SbDataIac;
        } else {
          Collect(c);
        }
        break;
      case State::SbDataIac:
        // An SB here ends the current sub-negotiation as SE would and at once begins another, so a
        // peer that leaves out SE still gets its answer.
        if (b == tn::SE || b == tn::SB) {
          EndSubnegotiation();
          sbOption_ = 0;
          sbData_.clear();
          sbOverflow_ = false;
          state_ = b == tn::SE ? State::Data : State::Sb;
        } else if (b == tn::IAC) {
          Collect(c);
          state_ = State::SbData;
        } else {
          // Any other command abandons the sub-negotiation without an answer.
          state_ = State::Data;
        }
        break;
    }
  }
  return data;
}

void TTelnetParser::Negotiate(State verb, uint8_t option) {
  // RFC 1143: each side of each option is on or off, and only a request that
  // would change that is answered (a refusal of an option that stays off
  // included), so that two sides acknowledging each other's answers can
  // never loop. The client asks for nothing itself.
  const bool his = verb == State::Will || verb == State::Wont;
  const bool wantsOn = verb == State::Will || verb == State::Do;
  // A reference into the table, so the assignments below record the new state. The option is one
  // octet and cannot exceed the 256 entries.
  bool& on = his ? peerOn_[option] : ourOn_[option];
  // A first WILL ECHO is answered with DO ECHO; a second finds the option on and gets no reply. DO
  // 3 is refused with WONT 3 and stays off, so a repeated DO 3 is refused again.
  if (wantsOn == on) return;
  if (option == tn::ECHO && OnCommand) {
    switch (verb) {
      case State::Will: OnCommand(tncNoLocalEcho); break;
      case State::Do:
      case State::Wont: OnCommand(tncLocalEcho); break;
      default: OnCommand(tncEcho); break;
    }
  }
  const bool agreed =
      wantsOn && (his ? option == tn::ECHO || option == tn::END_OF_RECORD
                      : option == tn::ECHO || option == tn::TERMINAL_TYPE || option == tn::NAWS);
  if (agreed) {
    on = true;
    Reply({tn::IAC, his ? tn::DO : tn::WILL, option});
  } else {
    on = false;
    Reply({tn::IAC, his ? tn::DONT : tn::WONT, option});
  }
  // This comes after the reply, so the peer sees WILL NAWS before the first size.
  if (!his && option == tn::NAWS && OnWindowSizeOption) OnWindowSizeOption(on);
}

void TTelnetParser::Collect(char c) {
  // Dropped octets count too: of 5000 octets, 4096 are kept and the length reported is 5000.
  ++sbLength_;
  if (sbData_.size() < kMaxSubnegotiation)
    sbData_ += c;
  else
    sbOverflow_ = true;
}

// The one request answered is FF FA 18 01 FF F0, and only after the peer's DO TERMINAL_TYPE was
// accepted. The answer is FF FA 18 00, the terminal's name, then FF F0.
void TTelnetParser::EndSubnegotiation() {
  if (sbOverflow_) {
    if (OnSubnegotiationDropped) OnSubnegotiationDropped(sbOption_, sbLength_);
    return;
  }
  // Only an option that is on is sub-negotiated.
  if (!ourOn_[tn::TERMINAL_TYPE] || sbOption_ != tn::TERMINAL_TYPE ||
      sbData_ != std::string(1, static_cast<char>(tn::SEND)))
    return;
  if (Terminal.empty()) Terminal = "dumb";
  if (OnReply)
    OnReply(std::string{static_cast<char>(tn::IAC), static_cast<char>(tn::SB), static_cast<char>(tn::TERMINAL_TYPE),
                        static_cast<char>(tn::IS)} +
            Terminal + std::string{static_cast<char>(tn::IAC), static_cast<char>(tn::SE)});
}

}  // namespace qz::telnet
