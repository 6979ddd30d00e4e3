#include "conversion/convert_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "conversion/rewrite_line.h"

namespace descfix {
namespace {

// The rule over a line longer than a text, a piece at a time. Its leading run is blanks, dashes,
// bars and blanks again, which a rewrite drops: so the line's blanks before its first other
// character are counted rather than kept, and written only if that character is no mark.
class LongLine {
 public:
  explicit LongLine(platform::TextOutput& output) : output_(output) {}

  void Take(std::string_view piece) {
    std::size_t at = 0;
    for (; at < piece.size() && phase_ != Phase::kAsIs; ++at) {
      Step(piece[at]);
    }
    if (at < piece.size()) {
      platform::PutOutput(output_, piece.substr(at));
    }
  }

  // The line has ended; true when it was rewritten.
  bool Finish() {
    if (phase_ == Phase::kBlanks) {
      PutBlanks();
    }
    platform::PutOutput(output_, "\r\n");
    return rewritten_;
  }

 private:
  enum class Phase { kFirst, kBlanks, kDashes, kBars, kBlanksAfter, kAsIs };

  void Step(char ch) {
    switch (phase_) {
      case Phase::kFirst:
        if (ch == ' ') {
          phase_ = Phase::kBlanks;
          blanks_ = 1;
          return;
        }
        break;
      case Phase::kBlanks:
        if (ch == ' ') {
          ++blanks_;
          return;
        }
        if (ContinuationMarks.Contains(static_cast<unsigned char>(ch))) {
          rewritten_ = true;
          platform::PutOutput(output_, "+");
          phase_ = Phase::kDashes;
          Step(ch);
          return;
        }
        PutBlanks();
        break;
      case Phase::kDashes:
        DropOr(ch, '-', Phase::kBars);
        return;
      case Phase::kBars:
        DropOr(ch, '|', Phase::kBlanksAfter);
        return;
      case Phase::kBlanksAfter:
        DropOr(ch, ' ', Phase::kAsIs);
        return;
      case Phase::kAsIs:
        break;
    }
    phase_ = Phase::kAsIs;
    platform::PutOutput(output_, {&ch, 1});
  }

  // Each run of the rewrite's leading marks is dropped once, in its turn.
  void DropOr(char ch, char dropped, Phase next) {
    if (ch != dropped) {
      phase_ = next;
      Step(ch);
    }
  }

  void PutBlanks() {
    static constexpr std::array<char, 256> kBlanks = [] {
      std::array<char, 256> blanks{};
      blanks.fill(' ');
      return blanks;
    }();
    while (blanks_ != 0) {
      const std::size_t run = std::min<std::uint64_t>(blanks_, kBlanks.size());
      platform::PutOutput(output_, {kBlanks.data(), run});
      blanks_ -= run;
    }
  }

  platform::TextOutput& output_;
  Phase phase_ = Phase::kFirst;
  std::uint64_t blanks_ = 0;
  bool rewritten_ = false;
};

bool ConvertLongLine(const LineRead& line, platform::TextInput& input,
                     platform::TextOutput& output) {
  LongLine converted(output);
  converted.Take(line.text.View());
  ReadRestOfLine(input, [&](std::string_view piece) { converted.Take(piece); });
  return converted.Finish();
}

}  // namespace

bool ConvertLine(const LineRead& line, platform::TextInput& input, platform::TextOutput& output) {
  if (line.cut) {
    return ConvertLongLine(line, input, output);
  }
  // The rule is tested once: the start it finds is where the rewrite begins.
  const std::size_t start = ContinuationStart(line.text);
  if (start == 0) {
    WriteTextLine(output, line.text);
    return false;
  }
  WriteTextLine(output, RewriteContinuation(line.text, start));
  return true;
}

}  // namespace descfix
