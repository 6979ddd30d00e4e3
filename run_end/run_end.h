// The single exit path of the run, the stop on a failed file operation, and the run-time error
// report.
#pragma once

#include <cstdint>

#include "dos/io_error.h"
#include "support/text.h"
#include "tables/check_points.h"
#include "tables/exit_statuses.h"

namespace descfix::dos {
struct File;
struct Name;
}  // namespace descfix::dos

namespace descfix {

// A failed file operation that ends the run, or a request for memory that cannot be met; `cause`
// is the system's call that failed, where one did.
struct RunTimeError {
  std::uint16_t code;
  CodeLocation where;
  dos::FailedCall cause{};
};

// The run time's start-up: the standard streams are made sure of, and from here on a Ctrl-C ends
// the run with status 255 and a termination or hang-up ends it by that signal.
void StartRunTime();

// The run's file at `path`, open as `file`, that is of use to the run alone: whatever ends the run
// from here on, the file goes with it, until KeepAtTheEnd. The run discards two at a time.
void DiscardAtTheEnd(const dos::File& file, const dos::Name& path);
void KeepAtTheEnd(const dos::File& file);

// What the run has to say once its screen is shown for good, on standard error below it.
class Epilogue {
 public:
  virtual void Write() const = 0;

 protected:
  ~Epilogue() = default;
};

// A check's standard output is its diff, which a patch may be fed: from here on a run-time
// error's report goes to standard error instead, so that a diff cut short never carries it.
void ReportOnStandardError();

// Right after a file operation whose failure leaves every list as it must be (a close, or a
// directory's sync, once a list is converted or left whole): a failure pending is taken, and
// told below the screen at the run's end as a run-time error's file and reason are ("descfix:
// NAME: reason"), while the run goes on and its status stays as it is.
void TellIoErrorAndGoOn();

// The single exit path of the program. A run-time error ends with its code as the status, after
// the run-time error report on standard output; below the screen, "descfix: NAME: reason" then
// names the file whose operation failed and the system's reason.
[[noreturn]] void EndRun(std::uint8_t status);
[[noreturn]] void EndRun(std::uint8_t status, const Epilogue& epilogue);
[[noreturn]] void EndRun(const RunTimeError& error);

// The end of StopOnIoError, out of line so that the test before it stays small enough to be inline.
[[noreturn]] void EndWithIoError(std::uint16_t code, CodeLocation where);

// Right after a file operation: returns when no I/O error is pending; otherwise ends the run
// with the run-time error report on standard output and the code as exit status. A list's every
// line passes a few, so the test is inline.
inline void StopOnIoError(CodeLocation where) {
  if (const std::uint16_t code = dos::PendingIoError(); code != 0) [[unlikely]] {
    EndWithIoError(code, where);
  }
}

// "Runtime error 005 at 0001:0010." and CR LF.
Text ErrorReport(std::uint16_t code, CodeLocation where);

}  // namespace descfix
