// A stand-in for the system's priority service, so that the way through it can be
// tried on a machine that runs none: a private message bus (dbus-daemon) and, on it,
// a RealtimeKit-named service in this process that sets a thread's nice value as it
// is asked. Needs this process to be root, as the real service is privileged.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>

struct DBusConnection;

namespace gametest {

class PriorityServiceStandIn {
 public:
  // Starts the bus with its socket in `folder` (which must exist) and the service on it.
  explicit PriorityServiceStandIn(const std::string& folder);
  ~PriorityServiceStandIn();
  PriorityServiceStandIn(const PriorityServiceStandIn&) = delete;
  PriorityServiceStandIn& operator=(const PriorityServiceStandIn&) = delete;

  // Empty when it runs; else why not.
  const std::string& Error() const { return error_; }
  // The bus address, for DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS.
  const std::string& Address() const { return address_; }
  // Requests it granted.
  int Granted() const { return granted_.load(); }

 private:
  void Serve();

  std::string error_;
  std::string address_;
  pid_t daemon_ = -1;
  DBusConnection* connection_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<int> granted_{0};
  std::thread thread_;
};

}  // namespace gametest
