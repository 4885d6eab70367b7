#include "net/online/http_connection.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/log.h"
#include "net/protocol/net_message.h"
#include "platform/net/socket.h"

namespace net::online {

namespace {
constexpr const char* kRequestAgent = "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";
constexpr const char* kFetchAgent = "Some USER-AGENT";
}  // namespace

std::string ServiceUrl(const std::string& path) { return "http://" + platform::online::ServiceHost() + path; }

namespace {

using Clock = std::chrono::steady_clock;

// The service's host name and port: "name" is port 80, "name:port" names its own.
void SplitServiceHost(const std::string& service, std::string* host, uint16_t* port) {
  *host = service;
  *port = 80;
  const size_t colon = service.rfind(':');
  if (colon == std::string::npos) return;
  const int32_t named = PortNumber(service.substr(colon + 1));
  if (named <= 0) return;
  *host = service.substr(0, colon);
  *port = static_cast<uint16_t>(named);
}

bool Stopped(const std::atomic<bool>* cancel, Clock::time_point deadline) {
  return (cancel && cancel->load()) || Clock::now() >= deadline;
}

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 20));
}

// Hands all of `text` to the socket; false when it fails, is cancelled or runs out
// of time.
bool SendPiece(int fd, const std::string& text, const std::atomic<bool>* cancel, Clock::time_point deadline) {
  size_t at = 0;
  while (at < text.size()) {
    if (Stopped(cancel, deadline)) return false;
    const platform::net::IoResult r = platform::net::Send(fd, text.data() + at, text.size() - at);
    if (r.kind == platform::net::IoResult::kWouldBlock) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (r.kind != platform::net::IoResult::kDone) return false;
    at += r.bytes;
  }
  return true;
}

}  // namespace

bool HttpConnection::Request(const std::string& path, const std::string& body, bool post) {
  reply_.clear();
  const std::string service = platform::online::ServiceHost();
  std::string host;
  uint16_t port = 80;
  SplitServiceHost(service, &host, &port);
  platform::net::ConnectError error = platform::net::ConnectError::kNone;
  const int fd = platform::net::Connect(host, port, static_cast<int>(options.connectTimeoutMs), error);
  if (fd == platform::net::kNoSocket) {
    switch (error) {
      case platform::net::ConnectError::kSocket: LogNarrow("Could NOT Set Socket"); break;
      case platform::net::ConnectError::kResolve: LogNarrow("Could NOT Resolve Hostname"); break;
      default: LogNarrow("Could NOT Connect To Socket"); break;
    }
    return false;
  }
  // The request as the service reads it, each piece sent by itself; the closing line
  // after the body is not counted in its length.
  const std::string pieces[] = {post ? "POST " : "GET ",
                                path,
                                " HTTP/1.1\r\n",
                                "Accept: */*\r\n",
                                "Connection: close\r\n",
                                std::string("User-Agent: ") + kRequestAgent + "\r\n",
                                "Content-Type: application/x-www-form-urlencoded\r\n",
                                "Content-Length: " + std::to_string(body.size()) + "\r\n",
                                "Host: " + service + "\r\n",
                                "\r\n",
                                body,
                                "\r\n"};
  // Bounded: a service that stalls ends the wait at the time-out (or the cancel), and
  // the reply is what came until then, at most the cap.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.totalTimeoutMs);
  bool sent = true;
  for (const std::string& piece : pieces)
    if (!(sent = SendPiece(fd, piece, options.cancel, deadline))) break;
  char buffer[4096];
  while (sent && reply_.size() < options.maxBodyBytes && !Stopped(options.cancel, deadline)) {
    platform::net::WaitReadable(&fd, 1, MsLeft(deadline));
    const platform::net::IoResult r =
        platform::net::Receive(fd, buffer, std::min(sizeof buffer, options.maxBodyBytes - reply_.size()));
    if (r.kind == platform::net::IoResult::kWouldBlock) continue;
    if (r.kind != platform::net::IoResult::kDone) break;
    reply_.append(buffer, r.bytes);
  }
  platform::net::Close(fd);
  return true;
}

std::string FetchServicePage(const std::string& path, size_t maxBytes, const std::atomic<bool>* cancel) {
  platform::online::HttpRequest request;
  request.url = ServiceUrl(path);
  request.userAgent = kFetchAgent;
  request.noCache = true;
  platform::online::HttpOptions options;
  options.maxBodyBytes = maxBytes;
  options.maxRedirects = 5;
  options.cancel = cancel;
  platform::online::HttpReply reply = platform::online::HttpFetch(request, options);
  // An error page is no answer.
  return reply.arrived && reply.status >= 200 && reply.status < 300 ? reply.body : std::string();
}

std::string GetPublicIP() {
  std::string text = FetchServicePage("/online/ip.php", 15);
  text = text.substr(0, text.find('\0'));
  // Anything but an address (a proxy's or the service's error page) would be shown,
  // and copied, as the player's address.
  return platform::online::IsDottedIPv4(text) ? text : std::string();
}

}  // namespace net::online
