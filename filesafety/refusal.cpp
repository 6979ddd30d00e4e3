#include "filesafety/refusal.h"

#include "filesafety/alert_tone.h"
#include "filesafety/run_end.h"
#include "support/screen_writer.h"

namespace descfix {
namespace {

std::uint8_t refusalStatus = kRefusedStatus;

}  // namespace

void SetRefusalStatus(std::uint8_t status) {
  refusalStatus = status;
}

void RefuseList(std::uint8_t row, const Text& message) {
  AlertTone();
  ShowMessage(2, row, message);
}

void RefuseRun(std::uint8_t row, const Text& message) {
  RefuseList(row, message);
  EndRun(refusalStatus);
}

}  // namespace descfix
