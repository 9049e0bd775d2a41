/*
 * Makes the text of a socket error from its code and cuts such a text down to its description.
 * SocketErrorText puts the number on the first line and the description on the second, and
 * ErrorWords relies on that layout, so the two must change together.
 */
#include "net_errors.h"

#include <map>

#include "shown_text.h"
#include "text.h"

namespace qz::telnet {

std::string SocketErrorText(int code) {
  // Built on the first call and kept for later ones. The keys are Winsock error numbers.
  static const std::map<int, const char*> descriptions = {
      {10004, QZ_SHOWN_TEXT("Shown", "Interrupted system call.")},
      {10009, QZ_SHOWN_TEXT("Shown", "Bad file number.")},
      {10013, QZ_SHOWN_TEXT("Shown", "Access denied.")},
      {10014, QZ_SHOWN_TEXT("Shown", "Bad address.")},
      {10022, QZ_SHOWN_TEXT("Shown", "Invalid argument.")},
      {10024, QZ_SHOWN_TEXT("Shown", "Too many open files.")},
      {10035, QZ_SHOWN_TEXT("Shown", "Operation would block. ")},
      {10036, QZ_SHOWN_TEXT("Shown", "Operation now in progress.")},
      {10037, QZ_SHOWN_TEXT("Shown", "Operation already in progress.")},
      {10038, QZ_SHOWN_TEXT("Shown", "Socket operation on non-socket.")},
      {10039, QZ_SHOWN_TEXT("Shown", "Destination address required.")},
      {10040, QZ_SHOWN_TEXT("Shown", "Message too long.")},
      {10041, QZ_SHOWN_TEXT("Shown", "Protocol wrong type for socket.")},
      {10042, QZ_SHOWN_TEXT("Shown", "Bad protocol option.")},
      {10043, QZ_SHOWN_TEXT("Shown", "Protocol not supported.")},
      {10044, QZ_SHOWN_TEXT("Shown", "Socket type not supported.")},
      {10045, QZ_SHOWN_TEXT("Shown", "Operation not supported on socket.")},
      {10046, QZ_SHOWN_TEXT("Shown", "Protocol family not supported.")},
      {10047, QZ_SHOWN_TEXT("Shown", "Address family not supported by protocol family.")},
      {10048, QZ_SHOWN_TEXT("Shown", "Address already in use.")},
      {10049, QZ_SHOWN_TEXT("Shown", "Cannot assign requested address.")},
      {10050, QZ_SHOWN_TEXT("Shown", "Network is down.")},
      {10051, QZ_SHOWN_TEXT("Shown", "Network is unreachable.")},
      {10052, QZ_SHOWN_TEXT("Shown", "Net dropped connection or reset.")},
      {10053, QZ_SHOWN_TEXT("Shown", "Software caused connection abort.")},
      {10054, QZ_SHOWN_TEXT("Shown", "Connection reset by peer.")},
      {10055, QZ_SHOWN_TEXT("Shown", "No buffer space available.")},
      {10056, QZ_SHOWN_TEXT("Shown", "Socket is already connected.")},
      {10057, QZ_SHOWN_TEXT("Shown", "Socket is not connected.")},
      {10058, QZ_SHOWN_TEXT("Shown", "Cannot send or receive after socket is closed.")},
      {10059, QZ_SHOWN_TEXT("Shown", "Too many references, cannot splice.")},
      {10060, QZ_SHOWN_TEXT("Shown", "Connection timed out.")},
      {10061, QZ_SHOWN_TEXT("Shown", "Connection refused.")},
      {10062, QZ_SHOWN_TEXT("Shown", "Too many levels of symbolic links.")},
      {10063, QZ_SHOWN_TEXT("Shown", "File name too long.")},
      {10064, QZ_SHOWN_TEXT("Shown", "Host is down.")},
      {10065, QZ_SHOWN_TEXT("Shown", "No route to host.")},
      {10066, QZ_SHOWN_TEXT("Shown", "Directory not empty")},
  };
  const auto found = descriptions.find(code);
  // A code that is not in the table still gives its number and the line break, with nothing after
  // them.
  return Formatted(kSocketErrorNumber, {std::to_string(code)}) + kLineBreak +
         (found == descriptions.end() ? "" : found->second);
}

std::string ErrorWords(const std::string& text) {
  // Searching for '\n' serves both forms of kLineBreak, since with "\r\n" the '\r' is dropped
  // along with the first line.
  const size_t lineBreak = text.find('\n');
  // "Socket Error # 10061", a line break and "Connection refused." give "Connection refused.". For
  // a code without a description the result is empty. Any other text that contains a line break
  // loses its first line too, so the fixed error texts need to stay on one line.
  return lineBreak == std::string::npos ? text : text.substr(lineBreak + 1);
}

}  // namespace qz::telnet
