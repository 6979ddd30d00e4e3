#include "conversion/list_check.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/conversion_run.h"
#include "conversion/list_faults.h"
#include "conversion/rewrite_line.h"
#include "conversion/run_summary.h"
#include "conversion/text_lines.h"
#include "filesafety/backup.h"
#include "filesafety/refusal.h"
#include "filesafety/run_end.h"
#include "platform/gathered_output.h"
#include "platform/path_name.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "support/decimal_counter.h"
#include "support/screen_writer.h"
#include "support/text_utilities.h"

namespace descfix {
namespace {

constexpr std::uint16_t kSegment = 0x0004;
constexpr CodeLocation kAfterOpenList{kSegment, 0x0010};
constexpr CodeLocation kAfterAtTextEnd{kSegment, 0x0020};
constexpr CodeLocation kAfterReadLine{kSegment, 0x0030};
constexpr CodeLocation kAfterCloseList{kSegment, 0x0040};
constexpr CodeLocation kAfterOpenForTheDiff{kSegment, 0x0050};
constexpr CodeLocation kAfterReadForTheDiff{kSegment, 0x0060};
constexpr CodeLocation kAfterCloseForTheDiff{kSegment, 0x0070};

constexpr std::uint8_t kNothingToRewriteStatus = 0;
constexpr std::uint8_t kSomethingToRewriteStatus = 1;
// Lines of context around each change, as `diff -u` gives by default; changes with no more than
// twice as many unchanged lines between them share a hunk.
constexpr std::uint32_t kContext = 3;

bool WouldBeRewritten(const Text& line) {
  return ContinuationStart(line) != 0;
}

// Said below the screen when the diff could not all be written: whoever reads it must not take
// what came for the whole of it.
class LostDiff final : public Epilogue {
 public:
  explicit LostDiff(int error) : error_(error) {}
  void Write() const override {
    platform::WriteStandardError("descfix: standard output: ");
    platform::WriteStandardError(platform::ErrorText(error_));
    platform::WriteStandardError("\n");
  }

 private:
  int error_;
};

// A write of the diff that fails ends the check at once, with status 2.
[[noreturn]] void EndWithLostDiff(int error) {
  EndRun(kNotCheckedStatus, LostDiff(error));
}

// Standard output, gathered so that a diff does not cost a write a line.
using DiffOutput = platform::GatheredOutput<platform::WriteStandardOutput, EndWithLostDiff>;

// How the check of a list ended: refused with the message, shown on its screen, or read whole.
struct ListChecked {
  Text refusal;
  // The lines that a conversion would rewrite.
  std::uint32_t rewritten = 0;
};

// Reads the whole list once: it must be one that converts whole. The count of lines read is on
// the screen.
ListChecked CountLines(const platform::PathName& listPath, const Text& ListName) {
  platform::TextInput list;
  platform::OpenTextInput(list, listPath.CString());
  StopOnIoError(kAfterOpenList);
  ShowProcessingRows(ListName);
  DecimalCounter lineCount;
  ListChecked checked;
  for (;;) {
    const bool atEnd = AtTextEnd(list);
    StopOnIoError(kAfterAtTextEnd);
    if (atEnd) {
      break;
    }
    const LineRead line = ReadTextLine(list);
    StopOnIoError(kAfterReadLine);
    const std::size_t changed = lineCount.Increment();
    ShowChangedDigits(lineCount, changed);
    if (line.cut) {
      checked.refusal = LongLineFault(list, ListName, lineCount.Value());
      break;
    }
    checked.rewritten += WouldBeRewritten(line.text) ? 1 : 0;
  }
  if (checked.refusal.IsEmpty()) {
    checked.refusal = EndFault(list, ListName);
  }
  platform::CloseTextInput(list);
  StopOnIoError(kAfterCloseList);
  if (!checked.refusal.IsEmpty()) {
    RefuseList(11, checked.refusal);
    return checked;
  }
  ShowMessage(2, 11,
              Text(" Checked: ") + IntToText(lineCount.Value()) +
                  Text(lineCount.Value() == 1 ? " line read, " : " lines read, ") +
                  IntToText(checked.rewritten) + Text(" would be rewritten."));
  return checked;
}

// A reader of the list's lines that knows which line it has read last.
struct LineReader {
  platform::TextInput input;
  std::uint32_t lastLine = 0;
};

bool ReadLine(LineReader& reader, Text& line) {
  const bool atEnd = AtTextEnd(reader.input);
  StopOnIoError(kAfterReadForTheDiff);
  if (atEnd) {
    return false;
  }
  line = ReadTextLine(reader.input).text;
  StopOnIoError(kAfterReadForTheDiff);
  ++reader.lastLine;
  return true;
}

struct Hunk {
  std::uint32_t first;
  std::uint32_t last;
};

// The scout reads ahead of the printer to find where the next hunk begins and ends, so that its
// header can be written before its lines: it reads on past each change as far as a change that
// would still share the hunk. False when no line after the last hunk would be rewritten.
bool FindHunk(LineReader& scout, Hunk& hunk) {
  std::uint32_t change = 0;
  Text line;
  while (change == 0 && ReadLine(scout, line)) {
    change = WouldBeRewritten(line) ? scout.lastLine : 0;
  }
  if (change == 0) {
    return false;
  }
  std::uint32_t lastChange = change;
  while (scout.lastLine < lastChange + 2 * kContext + 1 && ReadLine(scout, line)) {
    if (WouldBeRewritten(line)) {
      lastChange = scout.lastLine;
    }
  }
  hunk.first = change > kContext ? change - kContext : 1;
  hunk.last = lastChange + kContext < scout.lastLine ? lastChange + kContext : scout.lastLine;
  return true;
}

void PutNumber(DiffOutput& out, std::uint32_t value) {
  out.Put(IntToText(value).View());
}

// "@@ -12,7 +12,7 @@": both sides have the same lines, as the rule never adds or removes one.
void PutHunkHeader(DiffOutput& out, const Hunk& hunk) {
  const std::uint32_t length = hunk.last - hunk.first + 1;
  for (const std::string_view side : {std::string_view("@@ -"), std::string_view(" +")}) {
    out.Put(side);
    PutNumber(out, hunk.first);
    if (length != 1) {
      out.Put(",");
      PutNumber(out, length);
    }
  }
  out.Put(" @@\n");
}

void PutLine(DiffOutput& out, char mark, const Text& line) {
  out.Put({&mark, 1});
  out.Put(line.View());
  out.Put("\n");
}

// A run of lines to be rewritten, shown as `diff -u` does: the old lines, then the new ones. A
// longer run goes out in parts of this many lines.
class ChangedRun {
 public:
  void Add(DiffOutput& out, const Text& line) {
    if (size_ == lines_.size()) {
      Put(out);
    }
    lines_[size_++] = line;
  }
  void Put(DiffOutput& out) {
    for (std::size_t i = 0; i < size_; ++i) {
      PutLine(out, '-', lines_[i]);
    }
    for (std::size_t i = 0; i < size_; ++i) {
      PutLine(out, '+', RewriteLine(lines_[i]));
    }
    size_ = 0;
  }

 private:
  std::array<Text, 64> lines_;
  std::size_t size_ = 0;
};

void PutHunk(DiffOutput& out, LineReader& printer, const Hunk& hunk) {
  PutHunkHeader(out, hunk);
  Text line;
  while (printer.lastLine + 1 < hunk.first && ReadLine(printer, line)) {
  }
  ChangedRun run;
  while (printer.lastLine < hunk.last && ReadLine(printer, line)) {
    if (WouldBeRewritten(line)) {
      run.Add(out, line);
    } else {
      run.Put(out);
      PutLine(out, ' ', line);
    }
  }
  run.Put(out);
}

void PutDiff(const platform::PathName& listPath) {
  DiffOutput out;
  for (const std::string_view header : {std::string_view("--- "), std::string_view("+++ ")}) {
    out.Put(header);
    out.Put(listPath.View());
    out.Put("\n");
  }
  LineReader scout;
  LineReader printer;
  platform::OpenTextInput(scout.input, listPath.CString());
  StopOnIoError(kAfterOpenForTheDiff);
  platform::OpenTextInput(printer.input, listPath.CString());
  StopOnIoError(kAfterOpenForTheDiff);
  for (Hunk hunk{}; FindHunk(scout, hunk);) {
    PutHunk(out, printer, hunk);
  }
  out.Flush();
  platform::CloseTextInput(scout.input);
  StopOnIoError(kAfterCloseForTheDiff);
  platform::CloseTextInput(printer.input);
  StopOnIoError(kAfterCloseForTheDiff);
}

// A list that cannot be checked is refused, and the check goes on with the next.
ListChecked CheckList(std::string_view argument, const Text& ListName) {
  ShowTitle();
  const platform::PathName listPath(argument);
  if (const Text fault = ListFileFault(listPath, ListName); !fault.IsEmpty()) {
    RefuseList(5, fault);
    return {fault, 0};
  }
  const ListChecked checked = CountLines(listPath, ListName);
  if (checked.refusal.IsEmpty() && checked.rewritten != 0) {
    PutDiff(listPath);
  }
  return checked;
}

}  // namespace

void CheckLists(std::span<const char* const> lists) {
  RunSummary summary("checked");
  bool anyRewritten = false;
  ForEachList(lists, [&](const char* list) {
    const Text ListName = UpperText(Text(list));
    const ListChecked checked = CheckList(list, ListName);
    anyRewritten = anyRewritten || checked.rewritten != 0;
    summary.Add(ListName, checked.refusal);
  });
  std::uint8_t status = anyRewritten ? kSomethingToRewriteStatus : kNothingToRewriteStatus;
  if (!summary.AllDone()) {
    status = kNotCheckedStatus;
  }
  if (summary.Lists() < 2) {
    EndRun(status);
  }
  EndRun(status, summary);
}

}  // namespace descfix
