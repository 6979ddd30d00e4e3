// The run's end: the last writes and the files given up, whatever ends the run, then the exit.
#include "run_end/run_end.h"

#include <algorithm>
#include <array>

#include "dos/file_services.h"
#include "dos/io_error.h"
#include "screen/console.h"
#include "screen/row_text.h"
#include "system/interruption.h"
#include "system/process.h"
#include "system/speaker.h"
#include "tables/exit_statuses.h"

namespace descfix {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Shifts of 12, 8, 4 and 0 take the four hex digits from the highest down and keep leading zeros,
// so 0x0010 becomes "0010".
void AppendHex(Text& text, std::uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) {
    text.Append({&kHexDigits[(value >> shift) & 0xF], 1});
  }
}

enum class Ending { kStatus, kStopSignal };

// A null `file` marks a free slot. The file is held by address, so it must stay in place until
// KeepAtTheEnd or the run's end.
struct Discarded {
  const dos::File* file = nullptr;
  dos::Name path{""};
};
std::array<Discarded, 2> discarded;

bool reportOnStandardError = false;

// The failures told at the end: the file's name kept here, as the file may be gone by then.
struct Told {
  int error = 0;
  std::array<char, 256> file{};
  std::size_t length = 0;
};
// Filled in order by TellIoErrorAndGoOn and written out by Finish; once all eight entries are
// used, further failures are taken but not told.
std::array<Told, 8> told;
std::size_t toldCount = 0;

void PutFailedCall(int error, std::string_view file) {
  system::WriteStandardError("descfix: ");
  screen::PutNameOffTheScreen(file,
                              [](std::string_view part) { system::WriteStandardError(part); });
  system::WriteStandardError(": ");
  system::WriteStandardError(system::ErrorText(error));
  system::WriteStandardError("\n");
}

class FailedCallLine final : public Epilogue {
 public:
  explicit FailedCallLine(const dos::FailedCall& call) : call_(call) {}
  void Write() const override {
    // Error 0 means that no system call failed, as for a memory request that cannot be met, and
    // then no line is written.
    if (call_.error != 0) {
      PutFailedCall(call_.error, call_.file);
    }
  }

 private:
  dos::FailedCall call_;
};

// The report goes out at the cursor, which the screen never moves, and so lands on the first
// row; only then is the cursor put below the screen's messages.
[[noreturn]] void Finish(std::uint8_t status, const Text* report, Ending ending,
                         const Epilogue* epilogue = nullptr) {
  system::ToneOff();
  system::ReleaseStops();
  // The files go before anything is written, so output that waits for its reader does not delay
  // their removal.
  for (const Discarded& each : discarded) {
    if (each.file != nullptr) {
      dos::DiscardFile(*each.file, each.path);
    }
  }
  screen::ShowFinalScreen();
  if (report != nullptr) {
    if (reportOnStandardError) {
      system::WriteStandardError(report->View());
    } else {
      system::WriteStandardOutput(report->View());
    }
  }
  // Without a live display, this call writes the screen as plain text, so a report comes before
  // it; the epilogue and the failures told follow it in either case.
  screen::CloseConsole();
  if (epilogue != nullptr) {
    epilogue->Write();
  }
  for (std::size_t each = 0; each < toldCount; ++each) {
    PutFailedCall(told[each].error, {told[each].file.data(), told[each].length});
  }
  if (ending == Ending::kStopSignal) {
    system::ExitByStopSignal();
  }
  system::ExitProcess(status);
}

void EndStopped(system::Stop stop) {
  if (stop == system::Stop::kInterrupt) {
    EndRun(kInterruptedStatus);
  }
  // The 0 is not used as a status, since Finish takes the signal's exit first.
  Finish(0, nullptr, Ending::kStopSignal);
}

}  // namespace

void StartRunTime() {
  system::OpenMissingStandardStreams();
  system::CatchStops(EndStopped);
}

void TellIoErrorAndGoOn() {
  if (dos::PendingIoError() == 0) {
    return;
  }
  // The cause is fetched while the failure is still pending, before TakeIoError takes it.
  const dos::FailedCall cause = dos::IoErrorCause();
  dos::TakeIoError();
  if (toldCount < told.size() && cause.error != 0) {
    Told& next = told[toldCount++];
    next.error = cause.error;
    // A name longer than 256 bytes keeps its first 256.
    next.length = std::min(cause.file.size(), next.file.size());
    std::copy_n(cause.file.begin(), next.length, next.file.begin());
  }
}

void ReportOnStandardError() {
  reportOnStandardError = true;
}

// Takes the first free slot; with both in use the call changes nothing.
void DiscardAtTheEnd(const dos::File& file, const dos::Name& path) {
  for (Discarded& each : discarded) {
    if (each.file == nullptr) {
      each = {&file, path};
      return;
    }
  }
}

void KeepAtTheEnd(const dos::File& file) {
  for (Discarded& each : discarded) {
    if (each.file == &file) {
      // An empty entry has a null `file`, which frees the slot and makes Finish pass over it.
      each = {};
    }
  }
}

void EndRun(std::uint8_t status) {
  Finish(status, nullptr, Ending::kStatus);
}

void EndRun(std::uint8_t status, const Epilogue& epilogue) {
  Finish(status, nullptr, Ending::kStatus, &epilogue);
}

void EndRun(const RunTimeError& error) {
  const Text report = ErrorReport(error.code, error.where);
  const FailedCallLine failedCall(error.cause);
  // The status keeps the code's low eight bits, while the report shows its last three decimal
  // digits: 261 would give status 5 but "261". Both locals stay valid throughout, as Finish never
  // returns.
  Finish(static_cast<std::uint8_t>(error.code), &report, Ending::kStatus, &failedCall);
}

void EndWithIoError(std::uint16_t code, CodeLocation where) {
  EndRun(RunTimeError{code, where, dos::IoErrorCause()});
}

Text ErrorReport(std::uint16_t code, CodeLocation where) {
  Text report("Runtime error ");
  // Hundreds, tens and units, padded with zeros: 5 gives '0', '0', '5'. The array has no
  // terminating null, so its size is the text's length.
  const char digits[] = {static_cast<char>('0' + code / 100 % 10),
                         static_cast<char>('0' + code / 10 % 10),
                         static_cast<char>('0' + code % 10)};
  report.Append({digits, sizeof digits});
  report.Append(" at ");
  AppendHex(report, where.segment);
  report.Append(":");
  AppendHex(report, where.offset);
  report.Append(".\r\n");
  return report;
}

}  // namespace descfix
