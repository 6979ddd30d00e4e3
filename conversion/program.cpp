#include "conversion/program.h"

#include "conversion/command_line.h"
#include "conversion/conversion_run.h"
#include "conversion/information_request.h"
#include "conversion/list_check.h"
#include "conversion/run_summary.h"
#include "filesafety/backup.h"
#include "filesafety/exit_statuses.h"
#include "filesafety/refusal.h"
#include "filesafety/run_end.h"
#include "filesafety/screen_rows.h"
#include "screen/console.h"
#include "screen/screen_writer.h"
#include "support/text_utilities.h"

namespace descfix {
namespace {

// An empty argument names no list.
bool NamesAList(std::span<const char* const> lists) {
  for (const char* list : lists) {
    if (*list != '\0') {
      return true;
    }
  }
  return false;
}

// Each list as a run of its own would convert it, one after the other; a list that is refused
// leaves the rest to be converted, and the run then ends with the refusal status. After two
// lists or more, the run sums up how each ended.
[[noreturn]] void ConvertLists(std::span<const char* const> lists) {
  RefuseLeftTemporaryFile();
  RefuseCurrentDirectoryWithoutRoom();
  if (const Text conflict = ConflictBetweenLists(lists); !conflict.IsEmpty()) {
    ShowTitle();
    RefuseRun(kRefusalRow, conflict);
  }
  FilesOfTheRun files;
  RunSummary summary("converted");
  ForEachList(lists, [&](const char* list) {
    summary.Add(UpperText(Text(list)), ConvertList(list, files));
  });
  const std::uint8_t status = summary.AllDone() ? kSuccessStatus : kRefusedStatus;
  if (summary.Lists() < 2) {
    EndRun(status);
  }
  EndRun(status, summary);
}

}  // namespace

void RunProgram(std::span<const char*> arguments) {
  StartRunTime();
  const CommandLine command = ReadCommandLine(arguments);
  switch (command.request) {
    case CommandLine::Request::kHelp:
      WriteHelp();
      EndRun(kSuccessStatus);
    case CommandLine::Request::kVersion:
      WriteVersion();
      EndRun(kSuccessStatus);
    case CommandLine::Request::kUnknownOption:
      WriteUnknownOption(command.unknownOption);
      EndRun(kCommandLineErrorStatus);
    case CommandLine::Request::kConvert:
    case CommandLine::Request::kCheck:
      break;
  }
  screen::StartConsole();
  screen::InitScreenWriter();
  if (!NamesAList(command.lists)) {
    ShowUsage();
  }
  if (command.request == CommandLine::Request::kCheck) {
    CheckLists(command.lists);
  }
  ConvertLists(command.lists);
}

}  // namespace descfix
