#include "program/program.h"

#include "check/list_check.h"
#include "conversion/conversion_run.h"
#include "filesafety/backup.h"
#include "program/command_line.h"
#include "program/information_request.h"
#include "program/list_names.h"
#include "run_end/refusal.h"
#include "run_end/run_end.h"
#include "run_end/run_summary.h"
#include "screen/console.h"
#include "screen/screen_writer.h"
#include "system/process.h"
#include "tables/exit_statuses.h"
#include "tables/screen_rows.h"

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
  if (const Refusal conflict = ConflictBetweenLists(lists); !conflict.IsEmpty()) {
    ShowTitle();
    RefuseRun(kRefusalRow, {}, conflict);
  }
  FilesOfTheRun files;
  RunSummary summary("converted");
  ForEachList(lists, [&](const char* list) { summary.Add(list, ConvertList(list, files)); });
  const std::uint8_t status = summary.AllDone() ? kSuccessStatus : kRefusedStatus;
  if (summary.Lists() < 2) {
    EndRun(status);
  }
  EndRun(status, summary);
}

// A diff on the terminal is read there: the check's screen would be drawn over it.
Telling HowToTell(const CommandLine& command) {
  if (command.quiet) {
    return Telling::kQuietly;
  }
  return command.request == CommandLine::Request::kCheck && system::StandardOutputIsATerminal()
             ? Telling::kOffTheScreen
             : Telling::kOnTheScreen;
}

// The alert is for someone at the run's terminal.
bool AlertHeard() {
  return system::StandardOutputIsATerminal() || system::StandardErrorIsATerminal();
}

// The lists named, with those of the file of names where one is given; a file that cannot be
// read ends the run as a wrong command line does.
std::span<const char* const> ListsNamed(const CommandLine& command, ListNames& names) {
  if (command.filesFrom.empty()) {
    return command.lists;
  }
  if (const int error = names.ReadFrom(command.filesFrom, command.namesEnd, command.lists);
      error != 0) {
    WriteUnreadableNames(command.filesFrom, error);
    EndRun(kCommandLineErrorStatus);
  }
  return names.All();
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
  ListNames names;
  const std::span<const char* const> lists = ListsNamed(command, names);
  const Telling telling = HowToTell(command);
  screen::StartConsole(telling == Telling::kOnTheScreen);
  screen::InitScreenWriter();
  TellRefusals(telling, AlertHeard());
  if (!NamesAList(lists)) {
    ShowUsage();
  }
  if (command.request == CommandLine::Request::kCheck) {
    CheckLists(lists);
  }
  ConvertLists(lists);
}

}  // namespace descfix
