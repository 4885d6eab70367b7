#include "platform/relaunch.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/threads.h"

extern char** environ;

namespace platform {

namespace {

// The thread that keeps the start level and the one job it is handed at a time. Never
// freed: the thread sleeps on it until the process ends or becomes the new program.
struct LevelKeeper {
  std::mutex callers;  // one job at a time
  std::mutex mutex;
  std::condition_variable changed;
  const std::function<bool()>* job = nullptr;
  bool done = false;
  bool result = false;
};

std::once_flag g_keeperOnce;
std::atomic<LevelKeeper*> g_keeper{nullptr};

void KeepLevel(LevelKeeper* keeper) {
  SetCurrentThreadName("vl-restart");
  // Signals meant for the game are left to its other threads.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
  std::unique_lock<std::mutex> lock(keeper->mutex);
  for (;;) {
    keeper->changed.wait(lock, [keeper] { return keeper->job != nullptr; });
    const std::function<bool()>* job = keeper->job;
    keeper->job = nullptr;
    lock.unlock();
    const bool result = (*job)();
    lock.lock();
    keeper->result = result;
    keeper->done = true;
    keeper->changed.notify_all();
  }
}

// Runs the job on the keeping thread when there is one, else on the calling thread.
bool AtStartLevel(const std::function<bool()>& job) {
  LevelKeeper* keeper = g_keeper.load();
  if (!keeper) return job();
  std::lock_guard<std::mutex> one(keeper->callers);
  std::unique_lock<std::mutex> lock(keeper->mutex);
  keeper->done = false;
  keeper->job = &job;
  keeper->changed.notify_all();
  keeper->changed.wait(lock, [keeper] { return keeper->done; });
  return keeper->result;
}

}  // namespace

void KeepStartLevel() {
  std::call_once(g_keeperOnce, [] {
    auto* keeper = new LevelKeeper();
    std::thread(KeepLevel, keeper).detach();
    g_keeper.store(keeper);
  });
}

bool StartLevelKept() { return g_keeper.load() != nullptr; }

bool ReplaceProcess(const std::string& path) {
  if (path.empty()) return false;
  return AtStartLevel([&path] {
    // A mask the old program set for its own threads would hold back the new one's
    // signals (its close-on-SIGTERM among them): it starts with none blocked.
    sigset_t none, before;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, &before);
    std::string program = path;
    char* argv[] = {program.data(), nullptr};
    execv(program.c_str(), argv);
    // Still here: the thread blocks what it blocked before.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return false;
  });
}

bool StartProgram(const std::string& path) {
  return AtStartLevel([&path] {
    std::string program = path;
    char* argv[] = {program.data(), nullptr};
    // The new program starts with no signal blocked, whatever the starting thread blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    return started;
  });
}

}  // namespace platform
