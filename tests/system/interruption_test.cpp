#include "system/interruption.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "system/retrying.h"

namespace descfix::system {
namespace {

// Each case runs in a child of its own: the stops and the signal handling are the process's.
[[noreturn]] void ExitWithTheStop(Stop stop) {
  _exit(stop == Stop::kInterrupt ? 10 : 20);
}

TEST(StopTest, IsActedOnAtTheNextSafePointWithItsKind) {
  for (const auto& [signal, status] : {std::pair{SIGINT, 10}, {SIGTERM, 20}, {SIGHUP, 20}}) {
    EXPECT_EXIT(
        {
          CatchStops(ExitWithTheStop);
          raise(signal);
          ActOnStop();
          _exit(0);
        },
        ::testing::ExitedWithCode(status), "");
  }
}

TEST(StopTest, BreaksACallThatBlocks) {
  EXPECT_EXIT(
      {
        CatchStops(ExitWithTheStop);
        raise(SIGTERM);
        // A call that a signal broke, as a read from a slow device that has nothing to give.
        Retrying([] {
          errno = EINTR;
          return -1;
        });
        _exit(0);
      },
      ::testing::ExitedWithCode(20), "");
}

// Once the run's status is set and its files are closed, a stop can no longer change how it
// ends: it is caught, ends nothing, and gives up the write that it breaks.
TEST(StopTest, AfterTheReleaseIsCaughtAndGivesUpTheCallItBreaks) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          CatchStops(ExitWithTheStop);
          ReleaseStops();
          raise(signal);
          int calls = 0;
          const int result = Retrying([&] {
            ++calls;
            errno = EINTR;
            return -1;
          });
          ActOnStop();
          _exit(result == -1 && calls == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(StopTest, WaitsWhileHeldAndTakesEffectWhenReleased) {
  EXPECT_EXIT(
      {
        CatchStops(ExitWithTheStop);
        {
          const StopsHeld held;
          raise(SIGINT);
          ActOnStop();
          if (write(STDERR_FILENO, "held", 4) != 4) {
            _exit(1);
          }
        }
        _exit(0);
      },
      ::testing::ExitedWithCode(10), "held");
}

TEST(StopTest, ASignalTheCallerLeftIgnoredStaysIgnored) {
  EXPECT_EXIT(
      {
        signal(SIGINT, SIG_IGN);
        CatchStops(ExitWithTheStop);
        raise(SIGINT);
        ActOnStop();
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(StopTest, ATerminationEndsTheProcessByItsSignal) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          CatchStops([](Stop) {
            ReleaseStops();
            ExitByStopSignal();
          });
          raise(signal);
          ActOnStop();
          _exit(0);
        },
        ::testing::KilledBySignal(signal), "");
  }
}

TEST(StopTest, AScreenWithoutAReaderAndAFileSizeLimitDoNotEndTheProcess) {
  EXPECT_EXIT(
      {
        CatchStops(ExitWithTheStop);
        ReleaseStops();
        raise(SIGPIPE);
        raise(SIGXFSZ);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace descfix::system
