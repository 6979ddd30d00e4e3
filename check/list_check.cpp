// The check of each list: its lines counted on its screen, its diff on standard output, its refusal
// where a conversion would refuse it.
#include "check/list_check.h"

#include <cstdint>
#include <string_view>

#include "check/list_diff.h"
#include "conversion/conversion_run.h"
#include "conversion/list_survey.h"
#include "conversion/list_walk.h"
#include "conversion/rewrite_line.h"
#include "conversion/streamed_rewrite.h"
#include "conversion/text_lines.h"
#include "dos/file_services.h"
#include "dos/io_error.h"
#include "dos/text_file.h"
#include "run_end/refusal.h"
#include "run_end/run_end.h"
#include "run_end/run_summary.h"
#include "screen/screen_writer.h"
#include "support/decimal_counter.h"
#include "support/text_utilities.h"
#include "system/path_name.h"
#include "tables/check_points.h"
#include "tables/exit_statuses.h"
#include "tables/screen_messages.h"
#include "tables/screen_rows.h"

namespace descfix {
namespace {

using namespace check_point::check;

// How the check of a list ended: refused with the message, shown on its screen, or read whole.
struct ListChecked {
  Refusal refusal;
  // The lines read, and those that a conversion would rewrite.
  std::uint32_t lines = 0;
  std::uint32_t rewritten = 0;
  // A conversion would change a byte of the list: a line rewritten, a line end, the end mark.
  bool changed = false;
};

// A line longer than a text is read on to its end: the rule is the whole line's.
bool WouldBeRewritten(const LineRead& line, dos::TextInput& list) {
  if (!line.cut) {
    return ContinuationStart(line.text) != 0;
  }
  DiscardedText discarded;
  return RewriteCutLine(line, list, discarded);
}

// A list with no line to rewrite may still change in a line end or an end mark: the
// conversion's own survey says whether a byte would, so that the check agrees with the
// conversion, and the diff is not looked for when none would.
bool WouldChange(const ListChecked& checked, const dos::File& list) {
  return checked.rewritten != 0 || !SurveyList(list).unchanged;
}

// Reads the whole list once: it must be one that converts whole. The count of lines read is on
// the screen.
ListChecked CountLines(const ListFile& opened, std::string_view ListName) {
  dos::TextInput list;
  dos::ReopenTextInput(list, opened.file);
  StopOnIoError(kAfterOpenList);
  ShowProcessingRows(ListName);
  DecimalCounter lineCount;
  ListChecked checked;
  checked.refusal =
      WalkList(list, lineCount, {kAfterAtTextEnd, kAfterReadLine}, [&](const LineRead& line) {
        checked.rewritten += WouldBeRewritten(line, list) ? 1 : 0;
        StopOnIoError(kAfterReadRestOfLine);
      });
  dos::CloseTextInput(list);
  StopOnIoError(kAfterCloseList);
  checked.lines = lineCount.Value();
  if (!checked.refusal.IsEmpty()) {
    RefuseList(kNoticeRow, ListName, checked.refusal);
    return checked;
  }
  screen::ShowMessage(kMessageColumn, kNoticeRow,
                      Text(kChecked) + LinesRead(lineCount.Value()) + IntToText(checked.rewritten) +
                          Text(kWouldBeRewritten));
  return checked;
}

// The message that refuses the list, opened once for both of its reads as a conversion opens it,
// when it cannot be checked; empty once it is open.
Refusal OpenForTheCheck(ListFile& list) {
  if (Refusal fault = ListFileFault(list.path); !fault.IsEmpty()) {
    return fault;
  }
  list.links = HowTheListIsNamed(list.path);
  switch (dos::OpenNamedFile(list.file, list.path.CString(), system::FileSystem::Access::kRead,
                             list.links)) {
    case dos::Found::kGone:
      return ListRefusal(kChangedDuringTheRun);
    case dos::Found::kHeldByAnotherProgram:
      dos::TakeIoError();
      return ListRefusal(kInUseByAnotherProgram);
    case dos::Found::kYes:
      break;
  }
  StopOnIoError(kAfterOpenListOnce);
  if (Refusal fault = OpenListFault(list); !fault.IsEmpty()) {
    return fault;
  }
  return ForeseenRefusal(list);
}

void CloseForTheCheck(ListFile& list) {
  if (list.file.handle != dos::File::kClosed) {
    dos::CloseFile(list.file);
    StopOnIoError(kAfterCloseOpenedList);
  }
}

// A list that cannot be checked, or that a conversion would refuse before writing anything for it
// (`runFault` refuses every list), is refused, and the check goes on with the next.
ListChecked CheckList(std::string_view argument, const Refusal& runFault, DiffOutput& out) {
  const std::string_view ListName = argument;
  ShowTitle();
  if (!runFault.IsEmpty()) {
    RefuseList(kRefusalRow, ListName, runFault);
    return {runFault};
  }
  ListFile list{system::PathName(argument), system::FileSystem::Links::kRefuse, {}};
  if (const Refusal fault = OpenForTheCheck(list); !fault.IsEmpty()) {
    CloseForTheCheck(list);
    RefuseList(kRefusalRow, ListName, fault);
    return {fault};
  }
  ListChecked checked = CountLines(list, ListName);
  if (checked.refusal.IsEmpty() && WouldChange(checked, list.file)) {
    checked.changed = PutListDiff(list.file, argument, out);
    out.Flush();
  }
  CloseForTheCheck(list);
  return checked;
}

}  // namespace

std::uint8_t CheckLists(std::span<const char* const> lists, RunSummary& summary) {
  bool anyChanged = false;
  DiffOutput out;
  const Refusal runFault = TemporaryFileFault();
  for (const char* list : lists) {
    if (!summary.BeginList(list)) {
      continue;
    }
    const ListChecked checked = CheckList(list, runFault, out);
    anyChanged = anyChanged || checked.changed;
    if (!checked.refusal.IsEmpty()) {
      summary.Add(list, checked.refusal);
      continue;
    }
    summary.Add(list,
                {checked.changed ? ListEnd::Outcome::kChanged : ListEnd::Outcome::kLeftAsItWas,
                 checked.lines, checked.rewritten});
  }
  std::uint8_t status = anyChanged ? kSomethingToChangeStatus : kNothingToChangeStatus;
  if (!summary.AllDone()) {
    status = kNotCheckedStatus;
  }
  return status;
}

}  // namespace descfix
