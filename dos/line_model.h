// The line model of a DOS text, which every reader of a list's bytes goes through: where a line
// ends, where the text ends, and what the bytes after that end hold.
#pragma once

#include <cstddef>
#include <string_view>

#include "support/text_utilities.h"

namespace descfix::dos {

// A CR, or a CR and the LF right after it, ends a line; a lone LF is an ordinary character. The
// first 1Ah, or the end of the data, ends the text: nothing after it is text.
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';
inline constexpr char kEndOfText = '\x1A';

// Where the text ends within `bytes`: at their first end-of-text mark, else at their end.
inline std::size_t TextEndIn(std::string_view bytes) {
  return Find(bytes, 0, kEndOfText);
}

// How a line ends: a CR and an LF, a CR alone, or no line end at all, where the text ends after
// the line's last character.
enum class LineEnd { kCrLf, kCr, kNone };

// What a text's bytes tell of its ends, seen in order a block at a time, each byte once: where
// its text ends, whether its lines end in LF alone, and whether anything but 1Ah follows its end
// mark.
class TextEnds {
 public:
  // The bytes of `block` that are text: those before the end mark, none once it is past.
  std::string_view See(std::string_view block) {
    if (endSeen_) {
      NoteAfterTheEnd(block);
      return std::string_view(block.data(), 0);
    }
    const std::size_t mark = TextEndIn(block);
    const std::string_view text = std::string_view(block.data(), mark);
    // Only a text with no CR needs to know of its LFs.
    if (!sawCarriageReturn_) {
      sawCarriageReturn_ = Holds(text, kCarriageReturn);
      sawLineFeed_ = sawLineFeed_ || Holds(text, kLineFeed);
    }
    if (mark != block.size()) {
      endSeen_ = true;
      NoteAfterTheEnd(std::string_view(block.data() + mark + 1, block.size() - mark - 1));
    }
    return text;
  }

  // An end mark has been seen.
  bool EndSeen() const { return endSeen_; }
  // The text seen holds an LF and no CR: its lines end in LF alone, and it reads as one line.
  bool UnixLineEnds() const { return sawLineFeed_ && !sawCarriageReturn_; }
  // Something other than 1Ah was seen after the end mark.
  bool TextAfterTheEnd() const { return textAfterTheEnd_; }

 private:
  void NoteAfterTheEnd(std::string_view bytes) {
    textAfterTheEnd_ =
        textAfterTheEnd_ || bytes.find_first_not_of(kEndOfText) != std::string_view::npos;
  }

  bool endSeen_ = false;
  bool sawCarriageReturn_ = false;
  bool sawLineFeed_ = false;
  bool textAfterTheEnd_ = false;
};

// A text cut into its lines, from its text (the bytes before the end mark) handed over a piece
// at a time, in order. Each line's text goes to `lines.LineText(piece)`, in as many pieces as it
// lies in, then its end to `lines.LineEnded(end, bytes)`, where `bytes` are the line end as it lies
// in the piece when it lies whole in one, else as "\r\n" or "\r"; `LineEnded` returns whether to go
// on. No copy is made: every piece is a part of one handed over.
template <typename Lines>
class LineSplit {
 public:
  explicit LineSplit(Lines& lines) : lines_(lines) {}

  // Takes the next piece of text; returns how many of its bytes were taken, all of them unless
  // `LineEnded` asked to stop.
  std::size_t Take(std::string_view text) {
    std::size_t at = 0;
    if (afterCarriageReturn_ && !text.empty()) {
      afterCarriageReturn_ = false;
      const bool lineFeed = text.front() == kLineFeed;
      at = lineFeed ? 1 : 0;
      if (!Ended(lineFeed ? LineEnd::kCrLf : LineEnd::kCr, lineFeed ? "\r\n" : "\r")) {
        return at;
      }
    }
    while (at < text.size()) {
      const std::size_t end = Find(text, at, kCarriageReturn);
      if (end != at) {
        lines_.LineText(std::string_view(text.data() + at, end - at));
        lineLength_ += end - at;
      }
      if (end == text.size()) {
        return end;
      }
      // Most lines have their LF in the same piece as their CR.
      if (end + 1 == text.size()) {
        afterCarriageReturn_ = true;
        return text.size();
      }
      const bool lineFeed = text[end + 1] == kLineFeed;
      at = end + (lineFeed ? 2 : 1);
      if (!Ended(lineFeed ? LineEnd::kCrLf : LineEnd::kCr,
                 std::string_view(text.data() + end, at - end))) {
        return at;
      }
    }
    return at;
  }

  // The text has ended: a line it ends is ended.
  void Finish() {
    if (afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      Ended(LineEnd::kCr, "\r");
    } else if (lineLength_ != 0) {
      Ended(LineEnd::kNone, {});
    }
  }

  // No byte of a line is pending: the last piece ended a line, or none came.
  bool AtLineStart() const { return lineLength_ == 0 && !afterCarriageReturn_; }
  // The characters of the line being read that have been handed over.
  std::size_t LineLength() const { return lineLength_; }

 private:
  bool Ended(LineEnd end, std::string_view bytes) {
    lineLength_ = 0;
    return lines_.LineEnded(end, bytes);
  }

  Lines& lines_;
  std::size_t lineLength_ = 0;
  bool afterCarriageReturn_ = false;
};

}  // namespace descfix::dos
