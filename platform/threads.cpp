#include "platform/threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace platform {

namespace {
std::mutex g_registryMutex;
std::map<std::string, MutexHandle, std::less<>>& Registry() {
  static auto* r = new std::map<std::string, MutexHandle, std::less<>>();
  return *r;
}
}  // namespace

MutexHandle CreateNamedMutex(std::string_view name) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  auto& r = Registry();
  auto it = r.find(name);
  if (it != r.end()) return it->second;
  auto h = std::make_shared<NamedMutex>(std::string(name));
  r.emplace(std::string(name), h);
  return h;
}

MutexHandle OpenNamedMutex(std::string_view name) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  auto& r = Registry();
  auto it = r.find(name);
  return it == r.end() ? nullptr : it->second;
}

void ClearNamedMutexes() {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  Registry().clear();
}

void SetCurrentThreadName(const char* name) {
  char shortName[16];
  std::strncpy(shortName, name, sizeof shortName - 1);
  shortName[sizeof shortName - 1] = '\0';
  pthread_setname_np(pthread_self(), shortName);
}

int CurrentThreadNice() {
  // Each thread has a nice value of its own, named by its thread id.
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

PriorityRaise RaiseCurrentThreadPriority() {
  PriorityRaise r;
  // The process's id names its first thread, whose level the others start from.
  r.normal = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
  r.niceBefore = r.niceAfter = CurrentThreadNice();
  const int wanted = r.normal - 1;
  if (wanted < -20) {
    r.why = "the process runs at the highest nice level already";
    return r;
  }
  if (r.niceBefore == wanted ||
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), wanted) == 0) {
    r.niceAfter = CurrentThreadNice();
    r.raised = r.niceAfter == wanted;
    if (!r.raised) r.why = "the nice value did not change";
    return r;
  }
  const int error = errno;
  struct rlimit limit {};
  if ((error == EACCES || error == EPERM) && ::getrlimit(RLIMIT_NICE, &limit) == 0) {
    const long long allowed = limit.rlim_cur == RLIM_INFINITY ? -20 : 20 - static_cast<long long>(limit.rlim_cur);
    r.why = "the system lets this user go no lower than nice " + std::to_string(std::clamp(allowed, -20LL, 20LL)) +
            " (RLIMIT_NICE " + (limit.rlim_cur == RLIM_INFINITY ? std::string("unlimited")
                                                               : std::to_string(limit.rlim_cur)) +
            ") and nice " + std::to_string(wanted) + " was asked for";
  } else {
    r.why = std::string("setpriority failed: ") + std::strerror(error);
  }
  return r;
}

}  // namespace platform
