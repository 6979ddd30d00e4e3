// The run's end: the last writes and the files given up, whatever ends the run, then the exit.
#include "run_end/run_end.h"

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

// Gives exactly four digits, highest first, with leading zeros kept: 0x1A becomes "001A", from the
// shifts 12, 8, 4 and 0.
void AppendHex(Text& text, std::uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) {
    text.Append({&kHexDigits[(value >> shift) & 0xF], 1});
  }
}

enum class Ending { kStatus, kStopSignal };

struct Discarded {
  const dos::File* file = nullptr;
  const char* path = nullptr;
};
// The files still to be discarded, held as pointers only, so each File and its path must outlive
// its entry; a null `file` marks a free slot.
std::array<Discarded, 2> discarded;

class FailedCallLine final : public Epilogue {
 public:
  explicit FailedCallLine(const dos::FailedCall& call) : call_(call) {}
  void Write() const override {
    if (call_.error == 0) {
      return;
    }
    system::WriteStandardError("descfix: ");
    screen::PutNameOffTheScreen(call_.file,
                                [](std::string_view part) { system::WriteStandardError(part); });
    system::WriteStandardError(": ");
    system::WriteStandardError(system::ErrorText(call_.error));
    system::WriteStandardError("\n");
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
  // The files go before the screen and the report are written: with the stops released, a stop
  // that comes while a write waits for its reader can end the process there.
  for (const Discarded& each : discarded) {
    if (each.file != nullptr) {
      dos::DiscardFile(*each.file, each.path);
    }
  }
  screen::ShowFinalScreen();
  if (report != nullptr) {
    system::WriteStandardOutput(report->View());
  }
  screen::CloseConsole();
  if (epilogue != nullptr) {
    epilogue->Write();
  }
  if (ending == Ending::kStopSignal) {
    system::ExitByStopSignal();
  }
  system::ExitProcess(status);
}

// An interrupt ends as an ordinary exit with a status; any other stop ends by its signal, so the 0
// passed here is never used.
void EndStopped(system::Stop stop) {
  if (stop == system::Stop::kInterrupt) {
    EndRun(kInterruptedStatus);
  }
  Finish(0, nullptr, Ending::kStopSignal);
}

}  // namespace

void StartRunTime() {
  system::OpenMissingStandardStreams();
  system::CatchStops(EndStopped);
}

// Takes the first free slot. With both taken the file is not recorded, so `discarded` must have
// room for all that are registered at once.
void DiscardAtTheEnd(const dos::File& file, const char* path) {
  for (Discarded& each : discarded) {
    if (each.file == nullptr) {
      each = {&file, path};
      return;
    }
  }
}

// Entries are matched by address, so this needs the very File that was registered, not a copy; its
// slot is then free for another.
void KeepAtTheEnd(const dos::File& file) {
  for (Discarded& each : discarded) {
    if (each.file == &file) {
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
  // The report and the line are locals passed by address, which holds because Finish never
  // returns. The status is the low eight bits of the code.
  Finish(static_cast<std::uint8_t>(error.code), &report, Ending::kStatus, &failedCall);
}

void EndWithIoError(std::uint16_t code, CodeLocation where) {
  EndRun(RunTimeError{code, where, dos::IoErrorCause()});
}

Text ErrorReport(std::uint16_t code, CodeLocation where) {
  Text report("Runtime error ");
  // The last three decimal digits, with leading zeros: 5 gives "005" and 203 gives "203".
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
