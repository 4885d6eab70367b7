// Putting the time-critical threads one nice step above the others: by lowering their
// nice value where this user may, through the system's priority service where it
// grants it, and else by raising the others' (which any user may). Each case runs in
// a thread standing in for the main thread, since a nice value that went up cannot
// come back down for an ordinary user.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/threads.h"

namespace {

using platform::PriorityPlan;
using platform::PriorityService;
using platform::PriorityWay;

constexpr uid_t kNobody = 65534;

// What a plan did to the threads of a start-up like the game's: the planning thread
// starts one time-critical thread, then takes the ordinary level; the time-critical
// one starts a helper that takes the ordinary level and one that raises itself.
struct Outcome {
  PriorityPlan plan;
  int plannerBefore = 0, plannerAfter = 0;
  bool criticalRaised = false;
  int critical = 0, criticalHelper = 0, criticalChild = 0;
  bool lateRaised = true;  // a would-be critical thread started after the planner went ordinary
  int late = 0;
};

Outcome RunStartUp(const PriorityService& service) {
  Outcome o;
  std::thread planner([&] {
    o.plannerBefore = platform::CurrentThreadNice();
    o.plan = platform::PlanThreadPriorities(service);
    std::thread critical([&] {
      o.criticalRaised = platform::RaiseCurrentThreadPriority(o.plan, service).raised;
      o.critical = platform::CurrentThreadNice();
      std::thread helper([&] {
        platform::RunAtOrdinaryPriority(o.plan);
        o.criticalHelper = platform::CurrentThreadNice();
      });
      std::thread child([&] {
        platform::RaiseCurrentThreadPriority(o.plan, service);
        o.criticalChild = platform::CurrentThreadNice();
      });
      helper.join();
      child.join();
    });
    critical.join();
    platform::RunAtOrdinaryPriority(o.plan);
    o.plannerAfter = platform::CurrentThreadNice();
    std::thread late([&] {
      o.lateRaised = platform::RaiseCurrentThreadPriority(o.plan, service).raised;
      o.late = platform::CurrentThreadNice();
    });
    late.join();
  });
  planner.join();
  return o;
}

// The checks every plan that raises must pass: the critical threads one step above
// the planner's level afterwards and above every other thread.
void ExpectOrder(const Outcome& o) {
  EXPECT_EQ(o.plan.normal, o.plannerBefore);
  EXPECT_EQ(o.plan.raised + 1, o.plan.ordinary);
  EXPECT_TRUE(o.criticalRaised) << o.plan.refusal;
  EXPECT_EQ(o.critical, o.plan.raised);
  EXPECT_EQ(o.criticalChild, o.plan.raised);  // inherited, and kept
  EXPECT_EQ(o.criticalHelper, o.plan.ordinary);
  EXPECT_EQ(o.plannerAfter, o.plan.ordinary);
}

std::string Describe(const Outcome& o) {
  std::ostringstream out;
  out << "way " << int(o.plan.way) << " normal " << o.plan.normal << " raised " << o.plan.raised << " ordinary "
      << o.plan.ordinary << " planner " << o.plannerBefore << "->" << o.plannerAfter << " critical "
      << o.criticalRaised << "@" << o.critical << " helper " << o.criticalHelper << " child " << o.criticalChild
      << " late " << o.lateRaised << "@" << o.late << "\n"
      << o.plan.refusal;
  return out.str();
}

// Runs `body` in a child process with RLIMIT_NICE 0 and, when this process is root,
// as the user nobody, so that no privilege is left. The child writes its findings to
// `report` and exits 0; 3 means the child could not be set up. `parentSide` runs in
// this process once the child exists (a child forked while other threads run may not
// start threads of its own under the thread checker).
template <class Body>
int RunUnprivileged(std::string* report, Body body, const std::function<void()>& parentSide = nullptr) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    struct rlimit none {0, 0};
    if (::setrlimit(RLIMIT_NICE, &none) != 0) std::_Exit(3);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
         ::setresuid(kNobody, kNobody, kNobody) != 0))
      std::_Exit(3);
    const std::string text = body();
    const bool written = ::write(pipeFds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    std::_Exit(written ? 0 : 3);
  }
  ::close(pipeFds[1]);
  if (parentSide) parentSide();
  char buf[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) report->append(buf, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The outcome as the child sends it: Describe's text with a first word of "ok" when
// ExpectOrder-like checks held there.
std::string Verdict(const Outcome& o, PriorityWay wantWay) {
  const bool ok = o.plan.way == wantWay && o.criticalRaised && o.critical == o.plan.raised &&
                  o.criticalChild == o.plan.raised && o.criticalHelper == o.plan.ordinary &&
                  o.plannerAfter == o.plan.ordinary && o.plan.raised + 1 == o.plan.ordinary &&
                  o.plan.normal == o.plannerBefore;
  return (ok ? "ok " : "bad ") + Describe(o);
}

}  // namespace

// Whatever this process may do (root in CI lowers nice values itself; a default
// user's process raises the others'), the order comes out the same.
TEST(ThreadPriority, ThePlanPutsTheCriticalThreadsOneStepAboveEveryOther) {
  const int mainNice = platform::CurrentThreadNice();
  const Outcome o = RunStartUp(nullptr);
  SCOPED_TRACE(Describe(o));
  ASSERT_NE(o.plan.way, PriorityWay::kNone);
  ExpectOrder(o);
  if (o.plan.way == PriorityWay::kNice) {
    EXPECT_EQ(o.plan.raised, o.plan.normal - 1);
  } else {
    EXPECT_EQ(o.plan.way, PriorityWay::kOthersLowered);
    EXPECT_EQ(o.plan.raised, o.plan.normal);
    EXPECT_FALSE(o.lateRaised);  // started at the ordinary level: it cannot come back
  }
  EXPECT_EQ(platform::CurrentThreadNice(), mainNice);  // the other threads keep theirs
}

// A default account: no nice allowance and no service. The others go one step up,
// the refusal names the limit, and a service that says yes without changing the
// level is not believed.
TEST(ThreadPriority, WithoutAllowanceOrServiceTheOthersGoOneStepUp) {
  for (const bool liar : {false, true}) {
    SCOPED_TRACE(liar ? "a service that says yes and does nothing" : "no service");
    std::string report;
    const int code = RunUnprivileged(&report, [liar] {
      const Outcome o = RunStartUp(liar ? PriorityService([](int, int) { return true; }) : PriorityService());
      std::string verdict = Verdict(o, PriorityWay::kOthersLowered);
      if (o.lateRaised) verdict = "bad (late raised) " + verdict;
      return verdict;
    });
    ASSERT_EQ(code, 0) << "the unprivileged child could not be set up";
    EXPECT_EQ(report.rfind("ok ", 0), 0u) << report;
    EXPECT_NE(report.find("RLIMIT_NICE 0"), std::string::npos) << report;
  }
}

// The system's priority service is a privileged process that lowers a thread's nice
// value on request. This process, when it may, stands in for it: the child asks over
// a pipe and this process sets the level of the child's thread.
TEST(ThreadPriority, WhereTheServiceGrantsItTheCriticalThreadsGoOneStepDown) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only a root process can stand in for the priority service (it sets another user's threads)";
  int requests[2], answers[2];
  ASSERT_EQ(::pipe(requests), 0);
  ASSERT_EQ(::pipe(answers), 0);
  int asked = 0;
  std::thread service;
  const auto serve = [&] {
    int req[2];
    while (::read(requests[0], req, sizeof req) == static_cast<ssize_t>(sizeof req)) {
      ++asked;
      const char ok = ::setpriority(PRIO_PROCESS, static_cast<id_t>(req[0]), req[1]) == 0 ? 1 : 0;
      if (::write(answers[1], &ok, 1) != 1) break;
    }
  };
  std::string report;
  const int code = RunUnprivileged(&report, [&] {
    ::close(requests[0]);
    ::close(answers[1]);
    const PriorityService ask = [&](int tid, int nice) {
      const int req[2] = {tid, nice};
      char ok = 0;
      return ::write(requests[1], req, sizeof req) == static_cast<ssize_t>(sizeof req) &&
             ::read(answers[0], &ok, 1) == 1 && ok == 1;
    };
    const Outcome o = RunStartUp(ask);
    std::string verdict = Verdict(o, PriorityWay::kService);
    if (o.plan.raised != o.plan.normal - 1) verdict = "bad (not one step down) " + verdict;
    return verdict;
  }, [&] { service = std::thread(serve); });
  ::close(requests[1]);  // the child's copies are gone with it: the service ends
  ::close(answers[0]);
  if (service.joinable()) service.join();
  ::close(requests[0]);
  ::close(answers[1]);
  ASSERT_EQ(code, 0) << "the unprivileged child could not be set up";
  EXPECT_EQ(report.rfind("ok ", 0), 0u) << report;
  // The probe, the critical thread and the late one asked; the critical thread's
  // child inherited its level.
  EXPECT_EQ(asked, 3);
}
