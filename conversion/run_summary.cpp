#include "conversion/run_summary.h"

#include <cstring>
#include <string_view>

#include "filesafety/check_points.h"
#include "screen/terminal_rendering.h"
#include "support/text_utilities.h"
#include "system/gathered_output.h"
#include "system/process.h"

namespace descfix {
namespace {

using namespace check_point::conversion;

// A screen that nobody reads any longer is no failure of the run.
void IgnoreFailure(int /*error*/) {}

// Standard error, gathered so that a summary of many lists does not cost a write a line.
using SummaryOutput = system::GatheredOutput<system::WriteStandardError, IgnoreFailure>;

// As the screen shows them: each character by its glyph.
void PutShown(SummaryOutput& out, std::string_view chars) {
  for (const char ch : chars) {
    out.Put(screen::Glyph(static_cast<unsigned char>(ch)));
  }
}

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
    EndRun(RunTimeError{kOutOfMemoryCode, kAfterGrowingTheSummary});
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
    PutShown(out, {entry.name, entry.nameLength});
    out.Put(": ");
    PutShown(out, {entry.message, entry.messageLength});
    out.Put("\n");
  }
  out.Flush();
}

}  // namespace descfix
