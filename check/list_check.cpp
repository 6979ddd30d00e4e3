// The check of each list: its lines counted on its screen, its diff on standard output, its refusal
// where a conversion would refuse it.
#include "check/list_check.h"

#include <cstdint>
#include <string_view>

#include "check/list_diff.h"
#include "conversion/conversion_run.h"
#include "conversion/list_survey.h"
#include "conversion/list_walk.h"
#include "conversion/run_files.h"
#include "dos/file_services.h"
#include "dos/io_error.h"
#include "dos/line_model.h"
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
  // Until the diff is put, as the count saw it.
  bool changed = false;
};

// Reads the whole list once, through the rule, for its count of lines and of lines to rewrite,
// and for whether a conversion would change a byte of it anywhere else (a line end, the end
// mark): it must be one that converts whole. The count of lines read is on the screen.
ListChecked CountLines(const ListFile& opened, std::string_view listName) {
  dos::TextInput list;
  dos::ReopenTextInput(list, opened.file);
  StopOnIoError(kAfterOpenList);
  ShowProcessingRows(listName);
  DecimalCounter lineCount;
  struct CheckedLines : LineChanges {
    void Taken() {}
  } lines;
  ListChecked checked;
  checked.refusal =
      WalkList(list, lineCount, {kAfterAtTextEnd, kAfterReadLine, kAfterReadRestOfLine}, lines);
  const bool unchanged = lines.Unchanged() && !dos::EndsOf(list).EndSeen();
  dos::CloseTextInput(list);
  StopOnIoError(kAfterCloseList);
  checked.lines = lineCount.Value();
  checked.rewritten = lines.Rewritten();
  if (!checked.refusal.IsEmpty()) {
    RefuseList(kNoticeRow, listName, checked.refusal);
    return checked;
  }
  checked.changed = !unchanged;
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
  if (!OpenListDirectory(list)) {
    return ListRefusal(kCannotBeLookedAt, dos::LastFailure());
  }
  switch (dos::OpenNamedFile(list.file, list.Own(), system::FileSystem::Access::kRead,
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
  const std::string_view listName = argument;
  ShowTitle();
  if (!runFault.IsEmpty()) {
    RefuseList(kRefusalRow, listName, runFault);
    return {runFault};
  }
  ListFile list{system::PathName(argument), system::FileSystem::Links::kRefuse, {}, {}};
  if (const Refusal fault = OpenForTheCheck(list); !fault.IsEmpty()) {
    CloseForTheCheck(list);
    RefuseList(kRefusalRow, listName, fault);
    return {fault};
  }
  ListChecked checked = CountLines(list, listName);
  // The diff is not looked for where no byte would change.
  if (checked.refusal.IsEmpty() && checked.changed) {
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
