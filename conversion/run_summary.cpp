#include "conversion/run_summary.h"

#include <array>
#include <cstring>
#include <string_view>

#include "platform/process.h"
#include "platform/terminal_rendering.h"
#include "support/text_utilities.h"

namespace descfix {
namespace {

constexpr CodeLocation kAfterGrowingTheSummary{0x0001, 0x0120};
// The run time's own code for a request for memory that cannot be met.
constexpr std::uint16_t kOutOfMemoryCode = 203;

// Standard error, gathered so that a summary of many lists does not cost a write a line.
class SummaryOutput {
 public:
  ~SummaryOutput() { Flush(); }
  // Every piece is a glyph or a line's text, far smaller than the buffer.
  void Put(std::string_view bytes) {
    if (bytes.size() > buffer_.size() - used_) {
      Flush();
    }
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // As the screen shows them: each character by its glyph.
  void PutShown(std::string_view chars) {
    for (const char ch : chars) {
      Put(platform::Glyph(static_cast<unsigned char>(ch)));
    }
  }
  void Flush() {
    platform::WriteStandardError({buffer_.data(), used_});
    used_ = 0;
  }

 private:
  std::array<char, 8192> buffer_;
  std::size_t used_ = 0;
};

}  // namespace

void RunSummary::Add(const Text& ListName, const Text& refusal) {
  ++lists_;
  if (refusal.IsEmpty()) {
    return;
  }
  Refused entry;
  entry.nameLength = static_cast<std::uint8_t>(ListName.Length());
  entry.messageLength = static_cast<std::uint8_t>(refusal.Length());
  std::memcpy(entry.name, ListName.View().data(), ListName.Length());
  std::memcpy(entry.message, refusal.View().data(), refusal.Length());
  if (!refused_.Add(entry)) {
    EndRun(ErrorStop{kOutOfMemoryCode, kAfterGrowingTheSummary});
  }
}

void RunSummary::Write() const {
  SummaryOutput out;
  out.Put(IntToText(static_cast<std::int64_t>(lists_ - refused_.Size())).View());
  out.Put(" of ");
  out.Put(IntToText(static_cast<std::int64_t>(lists_)).View());
  out.Put(" lists ");
  out.Put(done_);
  out.Put(".\n");
  for (const Refused& entry : refused_) {
    out.Put("  ");
    out.PutShown({entry.name, entry.nameLength});
    out.Put(": ");
    out.PutShown({entry.message, entry.messageLength});
    out.Put("\n");
  }
}

}  // namespace descfix
