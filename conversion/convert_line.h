// A list's lines through the continuation-line rule into the converted copy, written from where
// they lie in the list's buffer.
#pragma once

#include <cstdint>
#include <string_view>

#include "conversion/rewrite_line.h"
#include "dos/line_model.h"
#include "dos/text_file.h"
#include "run_end/run_end.h"
#include "tables/check_points.h"

namespace descfix {

// Bytes put into the output as a run: bytes that lie right after the run's last ones, in the
// list's buffer, join it, and the run goes into the output with one copy once something else
// comes, or once the buffer is to be read into again (Flush). A run is never longer than the
// output's buffer takes without a write, so that a write comes, and fails, with the bytes that
// need it, as though each were put by itself.
class OutputRun {
 public:
  explicit OutputRun(dos::TextOutput& output) : output_(output) {}

  void Put(std::string_view bytes) {
    if (bytes.data() == end_ && static_cast<std::size_t>(end_ - begin_) + bytes.size() <= room_) {
      end_ += bytes.size();
      return;
    }
    Flush();
    if (bytes.size() <= room_) {
      begin_ = bytes.data();
      end_ = begin_ + bytes.size();
      return;
    }
    dos::PutOutput(output_, bytes);
    room_ = dos::OutputRoom(output_);
  }

  void Flush() {
    if (begin_ != end_) {
      dos::PutOutput(output_, {begin_, static_cast<std::size_t>(end_ - begin_)});
    }
    begin_ = end_ = nullptr;
    room_ = dos::OutputRoom(output_);
  }

 private:
  dos::TextOutput& output_;
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
  std::size_t room_ = dos::OutputRoom(output_);
};

// The lines of a walk through the list (WalkList) converted into the output: a continuation line
// in its "+" form, every other line as it was read, each ended by CR LF, with no copy of a line
// made on the way. A failed write ends the run at `afterWrite`, after the line it came in.
class ConvertedLines {
 public:
  ConvertedLines(dos::TextOutput& output, CodeLocation afterWrite)
      : run_(output), rule_(run_), afterWrite_(afterWrite) {}

  void LineText(std::string_view piece) { rule_.Take(piece); }
  bool LineEnded(dos::LineEnd end, std::string_view bytes) {
    rewritten_ += rule_.Finish() ? 1 : 0;
    run_.Put(end == dos::LineEnd::kCrLf ? bytes : "\r\n");
    StopOnIoError(afterWrite_);
    return true;
  }
  void Taken() { run_.Flush(); }

  // The lines the rule rewrote.
  std::uint32_t Rewritten() const { return rewritten_; }

 private:
  OutputRun run_;
  RewriteLine<OutputRun> rule_;
  CodeLocation afterWrite_;
  std::uint32_t rewritten_ = 0;
};

}  // namespace descfix
