#include "platform/threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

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

namespace {

// The service is asked from one thread at a time.
std::mutex g_serviceMutex;

bool SetCurrentThreadNice(int nice) {
  return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice) == 0 && CurrentThreadNice() == nice;
}

// Why the calling thread could not lower its own nice value to `wanted`.
std::string RefusalOf(int error, int wanted) {
  struct rlimit limit {};
  if ((error == EACCES || error == EPERM) && ::getrlimit(RLIMIT_NICE, &limit) == 0) {
    const long long allowed = limit.rlim_cur == RLIM_INFINITY ? -20 : 20 - static_cast<long long>(limit.rlim_cur);
    return "the system lets this user go no lower than nice " + std::to_string(std::clamp(allowed, -20LL, 20LL)) +
           " (RLIMIT_NICE " +
           (limit.rlim_cur == RLIM_INFINITY ? std::string("unlimited") : std::to_string(limit.rlim_cur)) +
           ") and nice " + std::to_string(wanted) + " was asked for";
  }
  return error ? std::string("setpriority failed: ") + std::strerror(error)
               : "the nice value did not change";
}

// Takes the calling thread to `wanted`: by itself, else through the service. The way
// that worked, or kNone with the reason.
PriorityWay LowerCurrentThreadNice(int wanted, const PriorityService& service, std::string* why) {
  if (CurrentThreadNice() == wanted) return PriorityWay::kNice;  // inherited already
  errno = 0;
  if (SetCurrentThreadNice(wanted)) return PriorityWay::kNice;
  *why = RefusalOf(errno, wanted);
  if (service) {
    std::lock_guard<std::mutex> lock(g_serviceMutex);
    // A service that answers yes is believed only when the level did change.
    if (service(static_cast<int>(::gettid()), wanted) && CurrentThreadNice() == wanted) return PriorityWay::kService;
    *why += ", and no priority service granted it";
  }
  return PriorityWay::kNone;
}

}  // namespace

PriorityPlan PlanThreadPriorities(const PriorityService& service) {
  PriorityPlan plan;
  plan.normal = plan.raised = plan.ordinary = CurrentThreadNice();
  const int wanted = plan.normal - 1;
  if (wanted < -20) {
    plan.refusal = "the process runs at the highest level already";
  } else {
    // A thread of its own tries, so that the calling thread keeps its level whatever
    // was granted.
    std::thread probe([&] { plan.way = LowerCurrentThreadNice(wanted, service, &plan.refusal); });
    probe.join();
  }
  if (plan.way == PriorityWay::kNice || plan.way == PriorityWay::kService) {
    plan.raised = wanted;
    plan.refusal.clear();
  } else if (plan.normal < 19) {
    plan.way = PriorityWay::kOthersLowered;
    plan.ordinary = plan.normal + 1;
  } else {
    plan.refusal += "; the others run at the lowest level already";
  }
  return plan;
}

PriorityRaise RaiseCurrentThreadPriority(const PriorityPlan& plan, const PriorityService& service) {
  PriorityRaise r;
  r.niceBefore = r.niceAfter = CurrentThreadNice();
  switch (plan.way) {
    case PriorityWay::kNice:
    case PriorityWay::kService:
      r.raised = LowerCurrentThreadNice(plan.raised, plan.way == PriorityWay::kService ? service : PriorityService(),
                                        &r.why) != PriorityWay::kNone;
      break;
    case PriorityWay::kOthersLowered:
      // The thread keeps the process's level; one started by a thread at the ordinary
      // level cannot come back from it.
      r.raised = r.niceBefore <= plan.raised;
      if (!r.raised) r.why = "it was started at nice " + std::to_string(r.niceBefore) + " and may not go lower";
      break;
    case PriorityWay::kNone:
      r.why = plan.refusal;
      break;
  }
  r.niceAfter = CurrentThreadNice();
  if (r.raised) r.why.clear();
  return r;
}

void RunAtOrdinaryPriority(const PriorityPlan& plan) {
  if (CurrentThreadNice() < plan.ordinary) SetCurrentThreadNice(plan.ordinary);
}

namespace {

std::once_flag g_planOnce;
PriorityPlan g_plan;
PriorityService g_planService;
std::atomic<bool> g_planMade{false};

}  // namespace

const PriorityPlan& ProcessPriorityPlan(const PriorityService& service) {
  std::call_once(g_planOnce, [&service] {
    g_planService = service;
    g_plan = PlanThreadPriorities(service);
    g_planMade.store(true);
  });
  return g_plan;
}

const PriorityPlan* MadePriorityPlan() { return g_planMade.load() ? &g_plan : nullptr; }

PriorityRaise RaiseCurrentThreadPriority() {
  if (const PriorityPlan* plan = MadePriorityPlan()) return RaiseCurrentThreadPriority(*plan, g_planService);
  PriorityRaise r;
  r.niceBefore = r.niceAfter = CurrentThreadNice();
  r.why = "no thread priority plan was made";
  return r;
}

void RunAtOrdinaryPriority() {
  if (const PriorityPlan* plan = MadePriorityPlan()) RunAtOrdinaryPriority(*plan);
}

}  // namespace platform
