/*
 * Measures the round trip to each listed server on one background thread. Start stops any earlier
 * run, copies each record's address into a fresh target, then starts Work, which echoes the
 * targets in list order and stores each time (or -1) before marking that target done. Stop raises
 * the abort flag, which ends the loop and is handed to each echo, then joins.
 */
#include "net/online/server_pinger.h"

#include "platform/online/icmp.h"
#include "platform/threads.h"

namespace net::online {

namespace {
constexpr int kEchoTimeOutMs = 5000;
constexpr int kEchoDataBytes = 32;
}  // namespace

ServerPinger::ServerPinger()
    : echo_([](const std::string& host, const std::atomic<bool>& abort) {
        platform::online::EchoResult result;
        int error = 0;
        return platform::online::IcmpEcho(host, kEchoTimeOutMs, kEchoDataBytes, &result, &error, &abort)
                   ? result.roundTripMs
                   : -1;
      }) {}

ServerPinger::~ServerPinger() { Stop(); }

void ServerPinger::Stop() {
  abort_.store(true);
  if (thread_.joinable()) thread_.join();
  running_.store(false);
}

bool ServerPinger::Start(const ServerInfo* first) {
  // The old thread must be joined before targets_ is cleared, since Work reads it.
  Stop();
  targets_.clear();
  for (const ServerInfo* s = first; s; s = s->next.get()) {
    targets_.push_back(std::make_unique<PingTarget>());
    targets_.back()->host = s->ip;
  }
  abort_.store(false);
  running_.store(true);
  thread_ = std::thread(&ServerPinger::Work, this);
  return true;
}

void ServerPinger::Work() {
  platform::RunAtOrdinaryPriority();
  for (auto& t : targets_) {
    if (abort_.load()) break;
    t->pingMs.store(echo_(t->host, abort_));
    t->done.store(true);
  }
  running_.store(false);
}

}  // namespace net::online
