// Raising a thread one step above the others: the calling thread's own nice value goes
// one lower where the system allows it, and stays, with the reason, where it does not.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/threads.h"

namespace {

constexpr uid_t kNobody = 65534;

// In a child process: RLIMIT_NICE set to limit, then (when started as root) the user
// changed to one without privileges, so the limit holds. Exits 0 when the attempt did
// what wantRaised says, 2 when it did not, 3 when the child could not be set up.
[[noreturn]] void RaiseUnprivileged(rlim_t limit, bool wantRaised) {
  struct rlimit nice {};
  if (::getrlimit(RLIMIT_NICE, &nice) != 0) std::_Exit(3);
  nice.rlim_cur = limit;
  if (::geteuid() == 0) nice.rlim_max = limit;
  if (::setrlimit(RLIMIT_NICE, &nice) != 0) std::_Exit(3);
  if (::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
       ::setresuid(kNobody, kNobody, kNobody) != 0))
    std::_Exit(3);
  const int before = platform::CurrentThreadNice();
  const platform::PriorityRaise r = platform::RaiseCurrentThreadPriority();
  const bool asWanted =
      wantRaised ? r.raised && r.niceAfter == before - 1 && platform::CurrentThreadNice() == before - 1
                 : !r.raised && platform::CurrentThreadNice() == before &&
                       r.why.find("RLIMIT_NICE " + std::to_string(limit)) != std::string::npos;
  std::_Exit(asWanted ? 0 : 2);
}

// RaiseUnprivileged in a child process; its exit code.
int RunUnprivileged(rlim_t limit, bool raised) {
  const pid_t child = ::fork();
  if (child == 0) RaiseUnprivileged(limit, raised);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A thread started by a raised thread starts raised too: it still ends one step above
// the process, not two.
TEST(ThreadPriority, TheCallingThreadAloneGoesOneStepAboveTheProcessOrSaysWhyNot) {
  const int mainNice = platform::CurrentThreadNice();
  platform::PriorityRaise outer, inner;
  int outerNice = 0, innerNice = 0;
  std::thread t([&] {
    outer = platform::RaiseCurrentThreadPriority();
    outerNice = platform::CurrentThreadNice();
    std::thread started([&] {
      inner = platform::RaiseCurrentThreadPriority();
      innerNice = platform::CurrentThreadNice();
    });
    started.join();
  });
  t.join();
  for (const auto& [r, nice] : {std::pair{outer, outerNice}, {inner, innerNice}}) {
    EXPECT_EQ(r.normal, mainNice);
    if (r.raised) {
      EXPECT_EQ(r.niceAfter, mainNice - 1);
      EXPECT_EQ(nice, mainNice - 1);
    } else {
      EXPECT_EQ(nice, r.niceBefore);
      EXPECT_FALSE(r.why.empty());
    }
  }
  EXPECT_EQ(inner.raised, outer.raised);
  EXPECT_EQ(platform::CurrentThreadNice(), mainNice);  // the other threads keep theirs
}

// Without the privilege the limit decides: none allowed, the thread keeps its level
// and the reason names the limit; one step allowed, it takes it.
// Without the privilege the limit decides: with none allowed the thread keeps its level
// and the reason names the limit.
TEST(ThreadPriority, AnUnprivilegedThreadWithoutANiceAllowanceKeepsItsLevel) {
  // Lowering its own limit to none is open to every user.
  EXPECT_EQ(RunUnprivileged(0, false), 0);
}

// With one step allowed, it takes it.
TEST(ThreadPriority, AnUnprivilegedThreadTakesTheStepItsNiceLimitAllows) {
  const int nice = platform::CurrentThreadNice();
  if (nice <= -20) GTEST_SKIP() << "the process runs at the highest level already";
  const rlim_t oneStep = static_cast<rlim_t>(20 - (nice - 1));
  const int step = RunUnprivileged(oneStep, true);
  // Raising the limit needs root with the right to raise limits.
  if (step == 3) GTEST_SKIP() << "this process may not set RLIMIT_NICE to " << oneStep;
  EXPECT_EQ(step, 0);
}
