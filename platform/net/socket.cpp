/*
 * Thin wrappers over POSIX IPv4 TCP calls that report failures as enums or IoResult values instead
 * of errno. Listen makes a non-blocking listener, and Accept takes connections from it and sets up
 * each one. Connect resolves a host and waits up to a time-out for the handshake. Send and Receive
 * make one system call each, retried only on EINTR, and pass errors through ErrorNumber. Listen
 * and Connect call IgnoreBrokenPipe first, so a write to a closed peer fails instead of ending the
 * process.
 */
#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::net {
namespace {

// The numbers the log lines have always printed for the common socket errors.
int ErrorNumber(int err) {
  // Only the listed errno values are renumbered; any other passes through unchanged. EPIPE and
  // ECONNRESET both print 10054, so a write to a closed peer logs the same as a reset.
  switch (err) {
    case EWOULDBLOCK: return 10035;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case ENOTCONN: return 10057;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    case EPIPE: return 10054;
    default: return err;
  }
}

void NoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool NonBlocking(int fd) {
  // Reads the current flags and adds O_NONBLOCK so the other flags are kept; false if either fcntl
  // call fails.
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

int Listen(uint16_t port, ListenError& error) {
  error = ListenError::kNone;
  IgnoreBrokenPipe();
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    error = ListenError::kSocket;
    return kNoSocket;
  }
  int one = 1;
  // Lets a restarted server bind the port while earlier connections still linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, SOMAXCONN) != 0) {
    // errno comes from whichever of bind or listen failed and is read before close can change it.
    error = errno == EADDRINUSE ? ListenError::kInUse : ListenError::kBind;
    close(fd);
    return kNoSocket;
  }
  NoDelay(fd);
  return fd;
}

int Accept(int listener, uint32_t* peerAddress) {
  if (listener == kNoSocket) return kNoSocket;
  for (;;) {
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    // accept4 makes the new socket non-blocking and close-on-exec in the same call, leaving no
    // moment without those flags.
    const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      if (peerAddress) *peerAddress = peer.sin_family == AF_INET ? ntohl(peer.sin_addr.s_addr) : 0;
      NoDelay(fd);
      // A peer that vanishes without a close (pulled cable, sleeping laptop) is found
      // by the keep-alive probes: after a minute of silence, three probes 10 s apart,
      // instead of the system's default of about two hours holding its slot.
      int one = 1;
      setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
      int idle = kKeepAliveIdleSeconds, interval = kKeepAliveIntervalSeconds, probes = kKeepAliveProbes;
      setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
      setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
      setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
      return fd;
    }
    // A connection aborted before it was taken is skipped for the next one; EAGAIN, meaning
    // nothing waits, ends the call with kNoSocket.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    return kNoSocket;
  }
}

int Connect(const std::string& host, uint16_t port, int timeoutMs, ConnectError& error) {
  error = ConnectError::kNone;
  IgnoreBrokenPipe();
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    error = ConnectError::kSocket;
    return kNoSocket;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // With AF_INET in the hints, the first result is a sockaddr_in, so copying sizeof address from
  // it fits.
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
    if (found) freeaddrinfo(found);
    close(fd);
    error = ConnectError::kResolve;
    return kNoSocket;
  }
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, sizeof address);
  freeaddrinfo(found);
  // The port is set after the copy because the look-up was asked for no service and leaves it 0.
  address.sin_port = htons(port);

  int result = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // EINPROGRESS means the handshake is under way. Writability marks its end, and SO_ERROR gives
  // the outcome. err starts as ETIMEDOUT, so a poll that returns 0 after, say, 3000 ms counts as a
  // failure.
  if (result != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    int err = ETIMEDOUT;
    socklen_t len = sizeof err;
    if (ready == 1) getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    result = err == 0 ? 0 : -1;
  }
  if (result != 0) {
    close(fd);
    error = ConnectError::kConnect;
    return kNoSocket;
  }
  NonBlocking(fd);
  NoDelay(fd);
  return fd;
}

IoResult Send(int socket, const void* data, size_t length) {
  IoResult r;
  // A zero length returns kDone with 0 bytes without a system call.
  if (length == 0) return r;
  for (;;) {
    // MSG_NOSIGNAL turns a broken pipe into EPIPE even if IgnoreBrokenPipe was never called.
    const ssize_t n = send(socket, data, length, MSG_NOSIGNAL);
    if (n >= 0) {
      r.bytes = static_cast<size_t>(n);
      return r;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      r.kind = IoResult::kWouldBlock;
    } else {
      r.kind = IoResult::kError;
      r.error = ErrorNumber(errno);
    }
    return r;
  }
}

IoResult Receive(int socket, void* data, size_t capacity) {
  IoResult r;
  for (;;) {
    const ssize_t n = recv(socket, data, capacity, 0);
    if (n > 0) {
      r.bytes = static_cast<size_t>(n);
      return r;
    }
    if (n == 0) {
      r.kind = IoResult::kClosed;
      return r;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      r.kind = IoResult::kWouldBlock;
    } else {
      r.kind = IoResult::kError;
      r.error = ErrorNumber(errno);
    }
    return r;
  }
}

void Close(int socket) {
  if (socket == kNoSocket) return;
  // shutdown ends the connection even if another descriptor still refers to it; close alone would
  // not.
  shutdown(socket, SHUT_RDWR);
  close(socket);
}

void WaitReadable(const int* sockets, size_t count, int timeoutMs) {
  std::vector<pollfd> fds;
  fds.reserve(count);
  for (size_t i = 0; i < count; ++i)
    if (sockets[i] != kNoSocket) fds.push_back(pollfd{sockets[i], POLLIN, 0});
  // The poll result is dropped, so callers still try Receive or Accept afterward. With every
  // handle skipped, this just sleeps for timeoutMs.
  poll(fds.data(), fds.size(), timeoutMs);
}

uint16_t LocalPort(int socket) {
  sockaddr_in address{};
  socklen_t len = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &len) != 0) return 0;
  return ntohs(address.sin_port);
}

}  // namespace platform::net
