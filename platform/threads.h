// Named mutexes: an in-process registry of recursive mutexes. A mutex is created
// by name once; users open it by name (null when it was never created), wait,
// do their work and release. Also the name a thread shows to the system.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

class NamedMutex {
 public:
  explicit NamedMutex(std::string name) : name_(std::move(name)) {}
  void Wait() { mutex_.lock(); }
  void Release() { mutex_.unlock(); }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::recursive_mutex mutex_;
};

using MutexHandle = std::shared_ptr<NamedMutex>;

// Creates the mutex, or returns the existing one of that name.
MutexHandle CreateNamedMutex(std::string_view name);
// The mutex of that name, or null when none was created.
MutexHandle OpenNamedMutex(std::string_view name);
// Removes every name (tests start each case afresh).
void ClearNamedMutexes();

// Holds a named mutex for a scope; does nothing when the handle is null.
class NamedLock {
 public:
  explicit NamedLock(MutexHandle h) : h_(std::move(h)) {
    if (h_) h_->Wait();
  }
  ~NamedLock() {
    if (h_) h_->Release();
  }
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

 private:
  MutexHandle h_;
};

// Names the calling thread as system tools show it (at most 15 bytes are kept), so
// the game's own threads can be told from the drivers'.
void SetCurrentThreadName(const char* name);

// Asks the system's priority service (RealtimeKit, over D-Bus) to give the thread of
// that id that nice value; true when it did. Empty where no service can be asked.
using PriorityService = std::function<bool(int threadId, int nice)>;

// How the time-critical threads (streaming, loading, reading the pads) are put one
// nice step above the game's other threads.
enum class PriorityWay {
  kNone,           // nothing works: every thread keeps the process's level
  kNice,           // this user may lower a thread's nice value itself
  kService,        // the system's priority service lowers it on request
  kOthersLowered,  // neither: the other threads go one step up instead, which any
                   // user may do; the time-critical ones keep the process's level
};

struct PriorityPlan {
  PriorityWay way = PriorityWay::kNone;
  int normal = 0;       // the level of the thread that made the plan (the process's)
  int raised = 0;       // where the time-critical threads run
  int ordinary = 0;     // where every other thread of the game runs
  std::string refusal;  // why no thread could be raised (kOthersLowered, kNone)
};

// Tries, on a short-lived thread of its own, whether a thread may go one step below
// the calling thread's nice value, first by itself and then through the service;
// no other thread's level changes. Where neither works the others are to go one
// step up. Threads started by the calling thread inherit its level, so a plan of
// kOthersLowered needs the time-critical threads started before the calling thread
// takes the ordinary level. Only nice values are used: a loading thread in a real-time
// class would starve the thread that draws.
PriorityPlan PlanThreadPriorities(const PriorityService& service);

// What putting the calling thread at the plan's raised level did.
struct PriorityRaise {
  bool raised = false;
  int niceBefore = 0;  // the calling thread's, which it may have inherited
  int niceAfter = 0;   // the calling thread's afterwards
  std::string why;     // when not raised: what the system refused, for the log
};
// Puts the calling thread at the plan's raised level by the plan's way (with kOthersLowered
// that is the level it started at, unless a thread at the ordinary level started it).
PriorityRaise RaiseCurrentThreadPriority(const PriorityPlan& plan, const PriorityService& service);
// Gives the calling thread the plan's ordinary nice value when its own is lower (it
// inherited a raised level from the thread that started it). Raising a nice value
// needs no privilege; a thread whose nice value is higher already keeps it.
void RunAtOrdinaryPriority(const PriorityPlan& plan);

// The process's plan: made once, on the first call, with that service; later calls
// return it. The level changes it asks for cannot all be undone, so it is never
// made again.
const PriorityPlan& ProcessPriorityPlan(const PriorityService& service);
// The process's plan once made, or null.
const PriorityPlan* MadePriorityPlan();
// RaiseCurrentThreadPriority with the process's plan and its service (not raised,
// with the reason, before the plan is made).
PriorityRaise RaiseCurrentThreadPriority();
// RunAtOrdinaryPriority with the process's plan; nothing before it is made. Every
// long-lived thread of the game other than the time-critical ones calls it as it
// starts, so that one started by a raised thread does not keep that level.
void RunAtOrdinaryPriority();

// The calling thread's nice value.
int CurrentThreadNice();

}  // namespace platform
