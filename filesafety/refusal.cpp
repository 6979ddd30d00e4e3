/*
 * A refused run is a refused list followed by the exit, so both look alike on screen; the message
 * comes first because EndRun never returns.
 */
#include "filesafety/refusal.h"

#include "filesafety/alert_tone.h"
#include "filesafety/exit_statuses.h"
#include "filesafety/run_end.h"
#include "filesafety/screen_rows.h"
#include "screen/screen_writer.h"

namespace descfix {
void RefuseList(std::uint8_t row, const Text& message) {
  AlertTone();
  screen::ShowMessage(kMessageColumn, row, message);
}

void RefuseRun(std::uint8_t row, const Text& message) {
  RefuseList(row, message);
  EndRun(kRefusedStatus);
}

}  // namespace descfix
