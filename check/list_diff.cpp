// The check's unified diff: the hunks of the lines a conversion would change, with their context.
#include "check/list_diff.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "check/list_window.h"
#include "conversion/rewrite_line.h"
#include "dos/line_model.h"
#include "run_end/refusal.h"
#include "run_end/run_end.h"
#include "support/text_utilities.h"
#include "system/error_numbers.h"
#include "tables/check_points.h"
#include "tables/exit_statuses.h"

namespace descfix {
namespace {

using namespace check_point::check;
using dos::kCarriageReturn;
using dos::kLineFeed;

// Lines of context around each change, as `diff -u` gives by default; changes with no more than
// twice as many unchanged lines between them share a hunk.
constexpr std::uint64_t kContext = 3;

// Said below the screen when the diff could not all be written: whoever reads it must not take
// what came for the whole of it.
class LostDiff final : public Epilogue {
 public:
  explicit LostDiff(int error) : error_(error) {}
  void Write() const override {
    system::WriteStandardError("descfix: standard output: ");
    system::WriteStandardError(system::ErrorText(error_));
    system::WriteStandardError("\n");
  }

 private:
  int error_;
};

// The list, a megabyte of it at a time: too large for the stack.
ListWindow theList;

std::string_view BytesAt(std::uint64_t offset) {
  const std::string_view bytes = theList.At(offset);
  StopOnIoError(kAfterReadForTheDiff);
  return bytes;
}

std::string_view Before(std::string_view bytes, std::size_t count) {
  return {bytes.data(), std::min(count, bytes.size())};
}

std::uint64_t LineFeedsIn(std::string_view bytes) {
  return static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), kLineFeed));
}

// The list's text from `offset` on, as much of it as the buffer holds: none at its end.
std::string_view TextAt(std::uint64_t offset) {
  const std::string_view text = theList.TextAt(offset);
  StopOnIoError(kAfterReadForTheDiff);
  return text;
}

struct ListLine {
  // The offset after the line end; at the end of the text, where the text ends.
  std::uint64_t end;
  // kNone where the text ends the line, or ends before one begins (`empty`).
  dos::LineEnd ending;
  bool empty;
  // The LFs in the line's text: diff ends a line at each.
  std::uint64_t lineFeeds;
};

// Finds the next byte of one value in the list, going forward: each byte of the list is looked at
// once, by memchr over as much as the buffer holds, however many times a place is asked for.
class NextByte {
 public:
  explicit NextByte(char byte) : byte_(byte) {}

  // The offset of the first such byte in `bytes`, the list's bytes from `offset` on; where they
  // end when they hold none.
  std::uint64_t From(std::uint64_t offset, std::string_view bytes) {
    const std::uint64_t end = offset + bytes.size();
    if (found_ && offset >= from_ && offset < to_) {
      return std::min(to_ - 1, end);
    }
    if (found_ || offset < from_ || offset > to_) {
      from_ = to_ = offset;
      found_ = false;
    }
    if (to_ >= end) {
      return end;
    }
    const std::size_t at = Find(bytes, to_ - offset, byte_);
    if (at == bytes.size()) {
      to_ = end;
      return end;
    }
    to_ = offset + at + 1;
    found_ = true;
    return to_ - 1;
  }

 private:
  char byte_;
  // The bytes from `from_` up to `to_` hold none, or, when `found_`, one only: the last.
  std::uint64_t from_ = 0;
  std::uint64_t to_ = 0;
  bool found_ = false;
};

// Reads the list's lines in order through the line model, from any place. Each reader counts
// the LFs in them, where diff ends its lines, by searches of its own, so that readers going
// forward side by side never search the same bytes twice.
class ListLines {
 public:
  // Reads the list's line at `at`, handing its text to `take` a piece at a time.
  template <typename Take>
  ListLine Read(std::uint64_t at, Take take) {
    struct OneLine {
      ListLines& reader;
      Take& take;
      ListLine& line;
      // The text handed to the line model last, and its offset.
      std::string_view text;
      std::uint64_t at = 0;
      bool ended = false;

      void LineText(std::string_view piece) {
        const std::uint64_t from = at + static_cast<std::uint64_t>(piece.data() - text.data());
        line.lineFeeds += reader.LineFeedsBefore(from, Slice(text, from - at), from + piece.size());
        line.empty = false;
        take(piece);
      }
      bool LineEnded(dos::LineEnd end, std::string_view /*bytes*/) {
        line.ending = end;
        ended = true;
        return false;
      }
    };
    ListLine line{at, dos::LineEnd::kNone, true, 0};
    OneLine one{*this, take, line, {}, at, false};
    dos::LineSplit<OneLine> split(one);
    for (;;) {
      one.text = TextAt(at);
      one.at = at;
      if (one.text.empty()) {
        split.Finish();
        line.end = at;
        return line;
      }
      at += split.Take(one.text);
      if (one.ended) {
        line.end = at;
        return line;
      }
    }
  }

 private:
  std::uint64_t LineFeedsBefore(std::uint64_t at, std::string_view bytes, std::uint64_t stop) {
    std::uint64_t count = 0;
    for (std::uint64_t lineFeed = lineFeeds_.From(at, bytes); lineFeed < stop;
         lineFeed = lineFeeds_.From(lineFeed + 1, Slice(bytes, lineFeed + 1 - at))) {
      ++count;
    }
    return count;
  }

  NextByte lineFeeds_{kLineFeed};
};

// The list's lines up to one that ends in CR LF, or up to the end of the file: the places where
// the list and the converted list both end a diff line, so that a diff can be cut there.
struct Block {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  // Its diff lines in the list and in the converted list.
  std::uint64_t oldLines = 0;
  std::uint64_t newLines = 0;
  // A conversion would change its bytes: a line rewritten, a line end other than CR LF, a last
  // line without its end or the 1Ah after the text.
  bool changed = false;
  // It is one line, ended by CR LF: its text is all but its last two bytes.
  bool oneLine = false;
};

// The bytes of the file after its text: the conversion drops them.
void ReadTail(Block& block, std::uint64_t& lineFeeds, char& last) {
  for (std::string_view tail = BytesAt(block.end); !tail.empty(); tail = BytesAt(block.end)) {
    lineFeeds += LineFeedsIn(tail);
    last = tail.back();
    block.end += tail.size();
    block.changed = true;
  }
}

// False at the end of the file.
bool ReadDiffBlock(ListLines& reader, std::uint64_t at, Block& block) {
  block = Block{at, at};
  std::uint64_t textLineFeeds = 0;
  std::uint64_t oldLineFeeds = 0;
  std::uint64_t lines = 0;
  char last = kLineFeed;
  for (;;) {
    DiscardedText discarded;
    RewriteLine rule(discarded);
    const ListLine line = reader.Read(block.end, [&](std::string_view text) {
      last = text.back();
      rule.Decide(text);
    });
    textLineFeeds += line.lineFeeds;
    block.end = line.end;
    if (line.ending == dos::LineEnd::kNone) {
      lines += line.empty ? 0 : 1;
      block.changed = block.changed || !line.empty;
      oldLineFeeds += textLineFeeds;
      ReadTail(block, oldLineFeeds, last);
      break;
    }
    ++lines;
    block.changed = rule.Finish() || line.ending == dos::LineEnd::kCr || block.changed;
    if (line.ending == dos::LineEnd::kCrLf) {
      oldLineFeeds += textLineFeeds + 1;
      last = kLineFeed;
      block.oneLine = lines == 1;
      break;
    }
    last = kCarriageReturn;
  }
  block.oldLines = oldLineFeeds + (last == kLineFeed ? 0 : 1);
  block.newLines = textLineFeeds + lines;
  return block.end != block.begin;
}

// One side's lines into the diff, each after its mark.
class DiffLines {
 public:
  DiffLines(DiffOutput& out, char mark) : out_(out), mark_(mark) {}

  void Put(std::string_view bytes) {
    while (!bytes.empty()) {
      if (atLineStart_) {
        out_.Put({&mark_, 1});
      }
      const std::size_t lineFeed = bytes.find(kLineFeed);
      const std::size_t length = lineFeed == std::string_view::npos ? bytes.size() : lineFeed + 1;
      out_.Put(Before(bytes, length));
      atLineStart_ = lineFeed != std::string_view::npos;
      bytes = Slice(bytes, length);
    }
  }

  // The side's last line, which may have no LF, is over: diff says so.
  void EndOfFile() {
    if (!atLineStart_) {
      out_.Put("\n\\ No newline at end of file\n");
      atLineStart_ = true;
    }
  }

 private:
  DiffOutput& out_;
  char mark_;
  bool atLineStart_ = true;
};

// Hands the list's bytes from `from` to `to` to `take`, as much at a time as the buffer holds.
template <typename Take>
void TakeListBytes(std::uint64_t from, std::uint64_t to, Take take) {
  while (from < to) {
    const std::string_view bytes = Before(BytesAt(from), to - from);
    if (bytes.empty()) {
      return;
    }
    take(bytes);
    from += bytes.size();
  }
}

void PutListBytes(std::uint64_t from, std::uint64_t to, DiffLines& lines) {
  TakeListBytes(from, to, [&](std::string_view bytes) { lines.Put(bytes); });
}

std::uint64_t OffsetAfterLines(std::uint64_t at, std::uint64_t count) {
  while (count != 0) {
    const std::string_view bytes = BytesAt(at);
    if (bytes.empty()) {
      break;
    }
    const std::size_t lineFeed = bytes.find(kLineFeed);
    if (lineFeed == std::string_view::npos) {
      at += bytes.size();
      continue;
    }
    at += lineFeed + 1;
    --count;
  }
  return at;
}

// The converted lines of the list's bytes from `from` to `to`, where blocks begin and end.
void PutConvertedLines(std::uint64_t from, std::uint64_t to, DiffLines& lines) {
  RewriteLine rewrite(lines);
  ListLines listLines;
  while (from < to) {
    const ListLine line = listLines.Read(from, [&](std::string_view text) { rewrite.Take(text); });
    if (line.ending != dos::LineEnd::kNone || !line.empty) {
      rewrite.Finish();
      lines.Put("\r\n");
    }
    if (line.ending == dos::LineEnd::kNone) {
      return;
    }
    from = line.end;
  }
}

// The converted lines of a changed block.
void PutConvertedBlock(const Block& block, DiffLines& lines) {
  if (!block.oneLine) {
    PutConvertedLines(block.begin, block.end, lines);
    return;
  }
  RewriteLine rewrite(lines);
  TakeListBytes(block.begin, block.end - 2, [&](std::string_view text) { rewrite.Take(text); });
  rewrite.Finish();
  lines.Put("\r\n");
}

// The blocks that the hunk finder read for a hunk, from the one that holds its first line on, kept
// for the printer so that it need not read them through the rule again: as many as a hunk of a
// thousand lines or more has. The printer reads the blocks of a longer hunk after those again.
class ReadBlocks {
 public:
  static constexpr std::size_t kCapacity = 4096;

  void Clear() { count_ = 0; }
  std::size_t Count() const { return count_; }
  void Add(const Block& block) {
    if (count_ < blocks_.size()) {
      blocks_[count_++] = block;
    }
  }
  // The block at `index`, when it was kept.
  bool At(std::size_t index, Block& block) const {
    if (index >= count_) {
      return false;
    }
    block = blocks_[index];
    return true;
  }

 private:
  std::array<Block, kCapacity> blocks_;
  std::size_t count_ = 0;
};

// Too large for the stack.
ReadBlocks theHunksBlocks;

struct Hunk {
  // The offset of the block that holds the hunk's first line, and that block's lines before it.
  std::uint64_t begin;
  std::uint64_t skipped;
  std::uint64_t oldStart;
  std::uint64_t oldLines;
  std::uint64_t newStart;
  std::uint64_t newLines;
};

// Reads ahead of the diff to find where each hunk begins and ends, so that its header can be
// written before its lines.
class HunkFinder {
 public:
  // False when no byte after the last hunk would change.
  bool FindHunk(Hunk& hunk) {
    Block block;
    for (;;) {
      if (!ReadDiffBlock(lines_, offset_, block)) {
        return false;
      }
      if (block.changed) {
        break;
      }
      NoteUnchanged(block);
      theList.KeepFrom(recent_[0].begin);
      Pass(block);
    }
    const std::uint64_t before = StartContext(hunk);
    hunk.oldStart = oldLine_ - before + 1;
    hunk.newStart = newLine_ - before + 1;
    hunk.oldLines = hunk.newLines = before;
    theList.KeepFrom(hunk.begin);
    KeepContextBlocks(hunk.begin);
    std::uint64_t gap = 0;
    do {
      theHunksBlocks.Add(block);
      if (block.changed) {
        hunk.oldLines += gap + block.oldLines;
        hunk.newLines += gap + block.newLines;
        gap = 0;
        recentCount_ = 0;
      } else {
        gap += block.oldLines;
        NoteUnchanged(block);
      }
      Pass(block);
    } while (gap <= 2 * kContext && ReadDiffBlock(lines_, offset_, block));
    hunk.oldLines += std::min(gap, kContext);
    hunk.newLines += std::min(gap, kContext);
    return true;
  }

 private:
  void Pass(const Block& block) {
    offset_ = block.end;
    oldLine_ += block.oldLines;
    newLine_ += block.newLines;
  }

  // The unchanged blocks right before the hunk finder, the latest last: as many as can hold the
  // context of a change.
  void NoteUnchanged(const Block& block) {
    if (recentCount_ == recent_.size()) {
      std::copy(recent_.begin() + 1, recent_.end(), recent_.begin());
      --recentCount_;
    }
    recent_[recentCount_++] = block;
  }

  // The hunk's blocks begin with those of its context before the change.
  void KeepContextBlocks(std::uint64_t begin) const {
    theHunksBlocks.Clear();
    for (std::size_t i = 0; i < recentCount_; ++i) {
      if (recent_[i].begin >= begin) {
        theHunksBlocks.Add(recent_[i]);
      }
    }
  }

  // Where the context before the change at the hunk finder begins; the lines it has.
  std::uint64_t StartContext(Hunk& hunk) const {
    hunk.begin = offset_;
    hunk.skipped = 0;
    std::uint64_t needed = kContext;
    for (std::size_t i = recentCount_; i-- != 0;) {
      hunk.begin = recent_[i].begin;
      if (recent_[i].oldLines >= needed) {
        hunk.skipped = recent_[i].oldLines - needed;
        return kContext;
      }
      needed -= recent_[i].oldLines;
    }
    return kContext - needed;
  }

  ListLines lines_;
  std::uint64_t offset_ = 0;
  std::uint64_t oldLine_ = 0;
  std::uint64_t newLine_ = 0;
  std::array<Block, kContext> recent_{};
  std::size_t recentCount_ = 0;
};

void PutNumber(DiffOutput& out, std::uint64_t value) {
  out.Put(IntToText(static_cast<std::int64_t>(value)).View());
}

// "-12,7": where a side's lines begin and how many there are; an empty side is numbered by the
// line before it.
void PutRange(DiffOutput& out, std::string_view side, std::uint64_t start, std::uint64_t lines) {
  out.Put(side);
  PutNumber(out, lines == 0 ? start - 1 : start);
  if (lines != 1) {
    out.Put(",");
    PutNumber(out, lines);
  }
}

void PutHunkHeader(DiffOutput& out, const Hunk& hunk) {
  PutRange(out, "@@ -", hunk.oldStart, hunk.oldLines);
  PutRange(out, " +", hunk.newStart, hunk.newLines);
  out.Put(" @@\n");
}

// The new lines of a run of changed blocks, read again from the bytes of the list: through the
// blocks the hunk finder kept where it kept them all, else line by line.
class ChangedRun {
 public:
  void Add(const Block& block, std::size_t index) {
    if (blocks_ == 0) {
      begin_ = block.begin;
      first_ = index;
      theList.KeepFrom(begin_);
    }
    ++blocks_;
    end_ = block.end;
  }

  void PutNewLines(DiffLines& added) {
    if (blocks_ == 0) {
      return;
    }
    if (first_ + blocks_ <= theHunksBlocks.Count()) {
      Block block;
      for (std::size_t index = first_; index != first_ + blocks_; ++index) {
        theHunksBlocks.At(index, block);
        PutConvertedBlock(block, added);
      }
    } else {
      PutConvertedLines(begin_, end_, added);
    }
    blocks_ = 0;
  }

 private:
  std::uint64_t begin_ = 0;
  std::uint64_t end_ = 0;
  std::size_t first_ = 0;
  std::size_t blocks_ = 0;
};

// The hunk's lines: unchanged ones as context, and each run of changed blocks as diff shows a
// change, its old lines and then its new ones.
void PutHunk(DiffOutput& out, const Hunk& hunk) {
  PutHunkHeader(out, hunk);
  DiffLines context(out, ' ');
  DiffLines removed(out, '-');
  DiffLines added(out, '+');
  std::uint64_t at = hunk.begin;
  std::uint64_t skipped = hunk.skipped;
  std::uint64_t left = hunk.oldLines;
  ChangedRun run;
  ListLines reader;
  std::size_t index = 0;
  const auto nextBlock = [&](Block& block) {
    return theHunksBlocks.At(index, block) || ReadDiffBlock(reader, at, block);
  };
  for (Block block; left != 0 && nextBlock(block); at = block.end, ++index) {
    if (block.changed) {
      run.Add(block, index);
      PutListBytes(block.begin, block.end, removed);
      removed.EndOfFile();
      left -= std::min(left, block.oldLines);
      continue;
    }
    run.PutNewLines(added);
    const std::uint64_t from = OffsetAfterLines(block.begin, skipped);
    const std::uint64_t lines = std::min(left, block.oldLines - skipped);
    PutListBytes(from, OffsetAfterLines(from, lines), context);
    left -= lines;
    skipped = 0;
  }
  run.PutNewLines(added);
}

// An LF would end the header's line and a tab the name; a blank at an end is dropped by patch;
// a name that begins with a double quote is read as a quoted one. Other control bytes, double
// quotes and backslashes are quoted as diff quotes them, so that no reader of the diff sees a
// name that is not the one typed.
bool NeedsQuoting(std::string_view name) {
  const auto needsIt = [](char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F || byte == '"' || byte == '\\';
  };
  return !name.empty() && (name.front() == ' ' || name.back() == ' ' ||
                           std::any_of(name.begin(), name.end(), needsIt));
}

// The letter of the C escape that diff writes for `byte`, as in "\n"; 0 when it has none.
char EscapeLetter(char byte) {
  switch (byte) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\v':
      return 'v';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    case '"':
      return '"';
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

// Every byte outside printable ASCII with no letter of its own goes in three octal digits, as
// diff writes the bytes of a quoted name on this machine: the quoted name is then plain ASCII,
// whatever the character set of the name.
void PutQuotedByte(DiffOutput& out, char byte) {
  if (const char letter = EscapeLetter(byte); letter != 0) {
    const char escape[] = {'\\', letter};
    out.Put({escape, sizeof escape});
    return;
  }
  const auto value = static_cast<unsigned char>(byte);
  if (value >= 0x20 && value < 0x7F) {
    out.Put({&byte, 1});
    return;
  }
  const char octal[] = {'\\', static_cast<char>('0' + (value >> 6)),
                        static_cast<char>('0' + ((value >> 3) & 7)),
                        static_cast<char>('0' + (value & 7))};
  out.Put({octal, sizeof octal});
}

// The name as it was typed, or, when it holds a byte that needs them, in the C-style quotes that
// diff writes and patch reads.
void PutFileName(DiffOutput& out, std::string_view name) {
  if (!NeedsQuoting(name)) {
    out.Put(name);
    return;
  }
  out.Put("\"");
  for (const char byte : name) {
    PutQuotedByte(out, byte);
  }
  out.Put("\"");
}

void PutHeaders(DiffOutput& out, std::string_view name) {
  for (const std::string_view side : {std::string_view("--- "), std::string_view("+++ ")}) {
    out.Put(side);
    PutFileName(out, name);
    out.Put("\t\n");
  }
}

}  // namespace

void EndWithLostDiff(int error) {
  // A reader that stops reading (less quit, head had its lines) wants nothing more, and is told
  // nothing, as diff tells it nothing; the check is not finished all the same.
  if (error == system::error_number::kReaderGone) {
    EndRun(kNotCheckedStatus);
  }
  EndRun(kNotCheckedStatus, LostDiff(error));
}

bool PutListDiff(const dos::File& list, std::string_view name, DiffOutput& out) {
  theList.Open(list);
  StopOnIoError(kAfterOpenForTheDiff);
  HunkFinder finder;
  bool changed = false;
  for (Hunk hunk{}; finder.FindHunk(hunk); changed = true) {
    if (!changed) {
      PutHeaders(out, name);
    }
    PutHunk(out, hunk);
  }
  theList.Close();
  StopOnIoError(kAfterCloseForTheDiff);
  return changed;
}

}  // namespace descfix
