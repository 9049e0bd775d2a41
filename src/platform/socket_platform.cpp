/*
 * Carries out the socket calls twice, once on Winsock and once on POSIX, with the same results for
 * the caller. Errors pass through SocketErrorFromPlatform, so a caller compares one set of
 * numbers. A non-blocking connect runs through several calls: ConnectPending tells whether the
 * failed connect goes on, WaitForSocket waits for it to become writable, and PendingSocketError
 * gives the outcome. On Windows, opening a socket or looking up an address starts the library
 * first; the other calls work on a handle that already exists.
 */
#include "socket_platform.h"

#ifdef _WIN32
#include <mswsock.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#endif

namespace qz {

std::string StartSocketLibrary() {
#ifdef _WIN32
  // A static local runs its initializer once, even when several threads arrive together. A failed
  // start is remembered too and is not tried again.
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started ? std::string() : "Error loading Socket interface (ws2_32.dll)!";
#else
  return {};
#endif
}

long RaiseOpenDescriptorLimit() {
#ifdef _WIN32
  return 0;
#else
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    // Kept so that the limit returned is the one in force when setrlimit refuses the change.
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) limit.rlim_cur = before;
  }
  // RLIM_INFINITY is a marker and no count; cast to long it could come out negative.
  return limit.rlim_cur == RLIM_INFINITY ? LONG_MAX : static_cast<long>(limit.rlim_cur);
#endif
}

int SocketErrorFromPlatform(int platformError) {
#ifdef _WIN32
  return platformError;
#else
  switch (platformError) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    // ENFILE is the whole system's limit, yet it shares the number of the process's own, so 10024
    // can mean either.
    case ENFILE: return 10024;
    // EAGAIN needs no label here: on Linux it has the same value, and a second label would not
    // compile.
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    // Sending on a connection already closed gives EPIPE; callers see it as a reset, the same as
    // ECONNRESET.
    case EPIPE: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    // An error without a counterpart above keeps its errno value, so ENOMEM stays 12 on Linux.
    default: return platformError;
  }
#endif
}

int LastSocketError() {
#ifdef _WIN32
  return WSAGetLastError();
#else
  return SocketErrorFromPlatform(errno);
#endif
}

#ifdef _WIN32

TSocketHandle OpenSocket(int family, int type, int protocol) {
  if (!StartSocketLibrary().empty()) return kNoSocket;
  const TSocketHandle handle = WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (handle != kNoSocket && type == SOCK_DGRAM) {
    // With this left on, a datagram sent to a closed port makes a later receive on the same socket
    // fail with a connection reset. The call's own result is not looked at: the socket is returned
    // either way.
    BOOL reportRefusals = FALSE;
    DWORD ignored = 0;
    WSAIoctl(handle, SIO_UDP_CONNRESET, &reportRefusals, sizeof reportRefusals, nullptr, 0, &ignored, nullptr,
             nullptr);
  }
  return handle;
}

void CloseSocketHandle(TSocketHandle handle) {
  if (handle != kNoSocket) closesocket(handle);
}

bool SetNonBlocking(TSocketHandle handle, bool nonBlocking) {
  u_long on = nonBlocking ? 1 : 0;
  return ioctlsocket(handle, FIONBIO, &on) == 0;
}

bool SetSocketOption(TSocketHandle handle, int level, int name, int value) {
  return setsockopt(handle, level, name, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

int PendingSocketError(TSocketHandle handle) {
  int error = 0;
  int length = sizeof error;
  // Reading SO_ERROR also clears it, so a second call would report 0 for the same failed connect.
  if (getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
    return LastSocketError();
  return error;
}

// select, not WSAPoll: WSAPoll does not report a failed connect on older
// Windows versions. A failed connect shows in the exception set.
int WaitForSocket(TSocketHandle handle, TSocketWait what, int timeoutMs) {
  fd_set wanted;
  fd_set failed;
  FD_ZERO(&wanted);
  FD_ZERO(&failed);
  FD_SET(handle, &wanted);
  FD_SET(handle, &failed);
  // 1500 ms becomes 1 s and 500000 microseconds. For a negative time-out this value is not used,
  // since select gets a null pointer and waits without limit.
  timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  // Winsock ignores the first argument. The exception set is passed only when waiting to write, as
  // that is where a connect ends.
  const int ready = ::select(0, what == TSocketWait::Readable ? &wanted : nullptr,
                             what == TSocketWait::Writable ? &wanted : nullptr,
                             what == TSocketWait::Writable ? &failed : nullptr, timeoutMs < 0 ? nullptr : &wait);
  // select counts a socket once per set it appears in, so any positive count is brought down to 1.
  return ready > 0 ? 1 : ready;
}

int BytesWaiting(TSocketHandle handle) {
  u_long waiting = 0;
  // A failed query gives 0, the same as nothing waiting.
  return ioctlsocket(handle, FIONREAD, &waiting) == 0 ? static_cast<int>(waiting) : 0;
}

long SendBytes(TSocketHandle handle, const void* data, size_t size) {
  return ::send(handle, static_cast<const char*>(data), static_cast<int>(size), 0);
}

long ReceiveBytes(TSocketHandle handle, void* buffer, size_t size) {
  return ::recv(handle, static_cast<char*>(buffer), static_cast<int>(size), 0);
}

long SendDatagram(TSocketHandle handle, const void* data, size_t size, const sockaddr* to, socklen_t toLength) {
  return ::sendto(handle, static_cast<const char*>(data), static_cast<int>(size), 0, to, toLength);
}

long ReceiveDatagram(TSocketHandle handle, void* buffer, size_t size, sockaddr* from, socklen_t* fromLength) {
  return ::recvfrom(handle, static_cast<char*>(buffer), static_cast<int>(size), 0, from, fromLength);
}

void ShutDownSocket(TSocketHandle handle) { ::shutdown(handle, SD_BOTH); }

#else

// SOCK_CLOEXEC sets the flag as the socket is made; a later fcntl would leave a moment in which
// another thread could start a program that inherits it.
TSocketHandle OpenSocket(int family, int type, int protocol) { return ::socket(family, type | SOCK_CLOEXEC, protocol); }

void CloseSocketHandle(TSocketHandle handle) {
  if (handle != kNoSocket) ::close(handle);
}

bool SetNonBlocking(TSocketHandle handle, bool nonBlocking) {
  // The present flags are read first because F_SETFL replaces them all; only O_NONBLOCK may
  // change.
  const int flags = fcntl(handle, F_GETFL);
  return flags >= 0 && fcntl(handle, F_SETFL, nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

bool SetSocketOption(TSocketHandle handle, int level, int name, int value) {
  return setsockopt(handle, level, name, &value, sizeof value) == 0;
}

int PendingSocketError(TSocketHandle handle) {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return LastSocketError();
  // SO_ERROR holds an errno value here, so it needs the same mapping as errno itself.
  return SocketErrorFromPlatform(error);
}

int WaitForSocket(TSocketHandle handle, TSocketWait what, int timeoutMs) {
  pollfd entry{handle, static_cast<short>(what == TSocketWait::Readable ? POLLIN : POLLOUT), 0};
  // poll also reports errors and hang-ups that were not asked for, so a failed connect gives 1 as
  // a successful one does. Every negative time-out is passed as -1, poll's value for no limit.
  const int ready = ::poll(&entry, 1, timeoutMs < 0 ? -1 : timeoutMs);
  return ready > 0 ? 1 : ready;
}

int BytesWaiting(TSocketHandle handle) {
  int waiting = 0;
  return ::ioctl(handle, FIONREAD, &waiting) == 0 ? waiting : 0;
}

long SendBytes(TSocketHandle handle, const void* data, size_t size) {
  // Without MSG_NOSIGNAL, a send on a closed connection raises SIGPIPE, which ends the process by
  // default.
  return ::send(handle, data, size, MSG_NOSIGNAL);
}

long ReceiveBytes(TSocketHandle handle, void* buffer, size_t size) { return ::recv(handle, buffer, size, 0); }

long SendDatagram(TSocketHandle handle, const void* data, size_t size, const sockaddr* to, socklen_t toLength) {
  return ::sendto(handle, data, size, 0, to, toLength);
}

long ReceiveDatagram(TSocketHandle handle, void* buffer, size_t size, sockaddr* from, socklen_t* fromLength) {
  return ::recvfrom(handle, buffer, size, 0, from, fromLength);
}

void ShutDownSocket(TSocketHandle handle) { ::shutdown(handle, SHUT_RDWR); }

#endif

int LookUpAddress(const char* host, const char* service, const addrinfo& hints, addrinfo** found) {
  *found = nullptr;
  // On a result of 0 the caller owns the list in found and must release it with freeaddrinfo.
  if (!StartSocketLibrary().empty()) return kHostNotFound;
  const int code = getaddrinfo(host, service, &hints, found);
  if (code == 0 && *found != nullptr) return 0;
  // getaddrinfo has its own error codes, not errno values, so they do not go through
  // SocketErrorFromPlatform. Only a temporary failure is kept apart; the rest, an empty list
  // included, counts as not found.
  return code == EAI_AGAIN ? kHostTryAgain : kHostNotFound;
}

bool ConnectPending(int socketError) {
  // Winsock reports a connect under way as "would block", POSIX as "in progress".
  return socketError == kSocketWouldBlock || socketError == kSocketInProgress;
}

}  // namespace qz
