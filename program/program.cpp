// The program from its start-up to its end: the command line, the screen, and each list handed to
// the check or the conversion.
#include "program/program.h"

#include <cstdint>

#include "check/list_check.h"
#include "conversion/conversion_run.h"
#include "conversion/run_files.h"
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
#include "system/safe_point.h"
#include "system/speaker.h"
#include "tables/exit_statuses.h"
#include "tables/screen_messages.h"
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

// Each list as a run of its own would convert it, one after the other, each on a screen of its
// own: the screen of the list before is completed first (RunSummary::BeginList). A list that is
// refused, two that would harm each other among them, leaves the rest to be converted, and the
// run then ends with the refusal status. Each list is added to `summary`; returns the status the
// run ends with.
std::uint8_t ConvertLists(std::span<const char* const> lists, bool keepDate, RunSummary& summary) {
  ClearLeftTemporaryFile(lists);
  RefuseCurrentDirectoryWithoutRoom();
  ListConflicts conflicts;
  conflicts.Find(lists);
  FilesOfTheRun files;
  for (std::size_t place = 0; place < lists.size(); ++place) {
    const char* const list = lists[place];
    if (!summary.BeginList(list)) {
      continue;
    }
    if (const Refusal conflict = conflicts.Of(lists, place); !conflict.IsEmpty()) {
      ShowTitle();
      RefuseList(kRefusalRow, list, conflict);
      summary.Add(list, conflict);
      continue;
    }
    summary.Add(list, ConvertList(list, files, keepDate));
  }
  return summary.AllDone() ? kSuccessStatus : kRefusedStatus;
}

// The title and the usage line, for a command line that names no list.
void ShowUsage() {
  ShowTitle();
  screen::ShowMessage(kMessageColumn, kRefusalRow, Text(kUsageLine));
}

// A diff is read as it comes on a terminal or through a pipe (less): the check's screen would be
// drawn over it there. Only a diff kept in a file, or thrown away, leaves the screen to itself.
Telling HowToTell(const CommandLine& command) {
  switch (command.telling) {
    case CommandLine::Telling::kQuiet:
      return Telling::kQuietly;
    case CommandLine::Telling::kVerbose:
      return Telling::kVerbosely;
    case CommandLine::Telling::kScreen:
      break;
  }
  return command.request == CommandLine::Request::kCheck && !system::StandardOutputIsKept()
             ? Telling::kOffTheScreen
             : Telling::kOnTheScreen;
}

// The alert is for someone at the run's terminal.
bool AlertHeard() {
  return system::StandardOutputIsATerminal() || system::StandardErrorIsATerminal();
}

// The screen and what is wired to it, all in this one place: the console, which the safe points
// redraw and through which the bell rings, the screen writer, and how refusals are told.
void StartScreen(Telling telling) {
  screen::StartConsole(telling == Telling::kOnTheScreen);
  system::SetRedrawAtSafePoints(screen::RefreshConsole);
  system::SetBell(screen::RingTerminalBell);
  screen::InitScreenWriter();
  TellRefusals(telling, AlertHeard());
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
    case CommandLine::Request::kWrongOption:
      WriteWrongOption(command.fault, command.wrongOption);
      EndRun(kCommandLineErrorStatus);
    case CommandLine::Request::kConvert:
    case CommandLine::Request::kCheck:
      break;
  }
  ListNames names;
  const std::span<const char* const> lists = ListsNamed(command, names);
  StartScreen(HowToTell(command));
  if (!NamesAList(lists)) {
    ShowUsage();
    EndRun(kSuccessStatus);
  }
  const bool check = command.request == CommandLine::Request::kCheck;
  if (check) {
    ReportOnStandardError();
  }
  RunSummary summary(check ? RunSummary::Kind::kCheck : RunSummary::Kind::kConversion);
  EndRun(check ? CheckLists(lists, summary) : ConvertLists(lists, command.keepDate, summary),
         summary);
}

}  // namespace descfix
