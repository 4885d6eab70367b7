/*
 * Starts a private dbus-daemon from a config written into the given folder, connects to it, claims
 * the RealtimeKit name and answers calls on a background thread. The constructor goes in a fixed
 * order: root check, config, spawn, wait for the socket, connect and register, open the socket to
 * every user, take the name, start Serve. Any failing step sets error_ and returns, leaving later
 * members at their defaults. The destructor undoes only what exists, and Serve counts each granted
 * request for Granted().
 */
#include "tests/shell/priority_service_stand_in.h"

#include <dbus/dbus.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>

extern char** environ;

namespace gametest {

namespace {

constexpr const char* kService = "org.freedesktop.RealtimeKit1";

// Answers one method call: the two ways of asking for a nice value are granted by
// setting it; everything else (the property queries) is unknown, so the caller takes
// its defaults. True when a request was granted.
bool Answer(DBusConnection* c, DBusMessage* m) {
  dbus_uint64_t pid = 0, tid = 0;
  dbus_int32_t nice = 0;
  DBusError error;
  dbus_error_init(&error);
  bool asked = false;
  if (dbus_message_is_method_call(m, kService, "MakeThreadHighPriorityWithPID")) {
    asked = dbus_message_get_args(m, &error, DBUS_TYPE_UINT64, &pid, DBUS_TYPE_UINT64, &tid, DBUS_TYPE_INT32, &nice,
                                  DBUS_TYPE_INVALID);
  } else if (dbus_message_is_method_call(m, kService, "MakeThreadHighPriority")) {
    asked = dbus_message_get_args(m, &error, DBUS_TYPE_UINT64, &tid, DBUS_TYPE_INT32, &nice, DBUS_TYPE_INVALID);
  }
  dbus_error_free(&error);
  // The WithPID form reads a pid, but only the thread id is passed on; under Linux, PRIO_PROCESS
  // with a thread id sets the nice value of that one thread.
  const bool granted = asked && ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
  DBusMessage* reply = granted ? dbus_message_new_method_return(m)
                               : dbus_message_new_error(m, asked ? DBUS_ERROR_ACCESS_DENIED : DBUS_ERROR_UNKNOWN_METHOD,
                                                        asked ? "refused" : "not offered");
  if (reply) {
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);
  }
  return granted;
}

}  // namespace

PriorityServiceStandIn::PriorityServiceStandIn(const std::string& folder) {
  if (::geteuid() != 0) {
    error_ = "only root can stand in for the priority service";
    return;
  }
  const std::string socket = folder + "/bus";
  const std::string config = folder + "/bus.conf";
  address_ = "unix:path=" + socket;
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>"
                        << address_
                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
                           "<allow own=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                           "</policy></busconfig>\n";
  std::string exe = "dbus-daemon", configArg = "--config-file=" + config, nofork = "--nofork";
  char* argv[] = {exe.data(), configArg.data(), nofork.data(), nullptr};
  // --nofork keeps the daemon as this spawned child, so the destructor can signal and reap daemon_
  // itself.
  if (posix_spawnp(&daemon_, exe.c_str(), nullptr, nullptr, argv, environ) != 0) {
    daemon_ = -1;
    error_ = "dbus-daemon cannot be started";
    return;
  }
  // The connection is used from the Serve thread after being set up on this one.
  dbus_threads_init_default();
  DBusError error;
  dbus_error_init(&error);
  // The bus is there once its socket answers.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls every 20 ms for up to 20 s; the stat check avoids trying to connect before the daemon
  // has made its socket, and a failed registration drops the connection so the next pass tries
  // again.
  while (!connection_ && std::chrono::steady_clock::now() < deadline) {
    struct stat st {};
    if (::stat(socket.c_str(), &st) == 0) {
      connection_ = dbus_connection_open_private(address_.c_str(), &error);
      if (connection_ && !dbus_bus_register(connection_, &error)) {
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
        connection_ = nullptr;
      }
      dbus_error_free(&error);
    }
    if (!connection_) ::usleep(20000);
  }
  if (!connection_) {
    error_ = "the stand-in bus did not answer";
    return;
  }
  ::chmod(socket.c_str(), 0777);
  // DO_NOT_QUEUE makes the request fail at once if another owner holds the name, so anything short
  // of primary ownership counts as failure.
  if (dbus_bus_request_name(connection_, kService, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
      DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    error_ = std::string("the service name was not given: ") + (error.message ? error.message : "");
    dbus_error_free(&error);
    return;
  }
  thread_ = std::thread([this] { Serve(); });
}

void PriorityServiceStandIn::Serve() {
  // The 50 ms timeout bounds how long a stop request waits; the loop also ends once read_write
  // reports the connection gone.
  while (!stop_.load() && dbus_connection_read_write(connection_, 50)) {
    while (DBusMessage* m = dbus_connection_pop_message(connection_)) {
      if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_CALL && Answer(connection_, m)) granted_.fetch_add(1);
      dbus_message_unref(m);
    }
  }
}

PriorityServiceStandIn::~PriorityServiceStandIn() {
  stop_.store(true);
  // The thread is joined before the connection is closed, because Serve reads connection_ until it
  // returns.
  if (thread_.joinable()) thread_.join();
  if (connection_) {
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
  }
  if (daemon_ > 0) {
    ::kill(daemon_, SIGTERM);
    int status = 0;
    ::waitpid(daemon_, &status, 0);
  }
}

}  // namespace gametest
