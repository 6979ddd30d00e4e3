#include "conversion/run_summary.h"

#include <array>
#include <cstdlib>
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

RunSummary::~RunSummary() {
  std::free(refused_);
}

void RunSummary::Add(const Text& ListName, const Text& refusal) {
  ++lists_;
  if (refusal.IsEmpty()) {
    return;
  }
  if (count_ == room_) {
    const std::size_t room = room_ == 0 ? 16 : 2 * room_;
    Refused* const grown = static_cast<Refused*>(std::realloc(refused_, room * sizeof(Refused)));
    if (grown == nullptr) {
      EndRun(ErrorStop{kOutOfMemoryCode, kAfterGrowingTheSummary});
    }
    refused_ = grown;
    room_ = room;
  }
  Refused& entry = refused_[count_++];
  entry.nameLength = static_cast<std::uint8_t>(ListName.Length());
  entry.messageLength = static_cast<std::uint8_t>(refusal.Length());
  std::memcpy(entry.name, ListName.View().data(), ListName.Length());
  std::memcpy(entry.message, refusal.View().data(), refusal.Length());
}

void RunSummary::Write() const {
  SummaryOutput out;
  out.Put(IntToText(static_cast<std::int64_t>(lists_ - count_)).View());
  out.Put(" of ");
  out.Put(IntToText(static_cast<std::int64_t>(lists_)).View());
  out.Put(" lists ");
  out.Put(done_);
  out.Put(".\n");
  for (std::size_t index = 0; index < count_; ++index) {
    const Refused& entry = refused_[index];
    out.Put("  ");
    out.PutShown({entry.name, entry.nameLength});
    out.Put(": ");
    out.PutShown({entry.message, entry.messageLength});
    out.Put("\n");
  }
}

}  // namespace descfix
