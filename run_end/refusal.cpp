// The refusals on the screen, after the alert, or off it on standard error.
#include "run_end/refusal.h"

#include "run_end/alert_tone.h"
#include "run_end/run_end.h"
#include "screen/row_text.h"
#include "screen/screen_writer.h"
#include "tables/exit_statuses.h"
#include "tables/screen_rows.h"

namespace descfix {
namespace {

Telling telling = Telling::kOnTheScreen;
// The alert is for someone at the run's terminal, who needs it once to turn round.
bool alertDue = false;

void SoundAlertOnce() {
  if (alertDue) {
    alertDue = false;
    AlertTone();
  }
}

void ShowRefusal(std::uint8_t row, std::string_view listName, const Refusal& refusal) {
  if (refusal.aboutTheList) {
    screen::ShowMessage(
        kMessageColumn, row,
        screen::RowText(kMessageColumn, {screen::Name(listName), {refusal.message.View()}}));
  } else {
    screen::ShowMessage(kMessageColumn, row, refusal.message);
  }
}

void TellOffTheScreen(std::string_view listName, const Refusal& refusal) {
  ErrorLines out;
  PutRefusalLine(out, listName, refusal);
  out.Flush();
}

class RefusalLine final : public Epilogue {
 public:
  RefusalLine(std::string_view listName, const Refusal& refusal)
      : name_(listName), refusal_(refusal) {}
  void Write() const override { TellOffTheScreen(name_, refusal_); }

 private:
  std::string_view name_;
  Refusal refusal_;
};

}  // namespace

void TellRefusals(Telling how, bool alertHeard) {
  telling = how;
  alertDue = how == Telling::kOnTheScreen && alertHeard;
}

Telling HowRefusalsAreTold() {
  return telling;
}

void RefuseList(std::uint8_t row, std::string_view listName, const Refusal& refusal) {
  if (telling != Telling::kOnTheScreen) {
    TellOffTheScreen(listName, refusal);
    return;
  }
  SoundAlertOnce();
  ShowRefusal(row, listName, refusal);
}

void RefuseRun(std::uint8_t row, std::string_view listName, const Refusal& refusal) {
  // The line follows the screen too, where it gives the reason that the screen has no room for.
  // It is written once the stop signals are released: a run refused in the copy back holds them,
  // and a line that waits for its reader must not keep a stop from ending the run.
  if (telling == Telling::kOnTheScreen) {
    SoundAlertOnce();
    ShowRefusal(row, listName, refusal);
  }
  const RefusalLine line(listName, refusal);
  EndRun(kRefusedStatus, line);
}

void PutRefusalLine(ErrorLines& out, std::string_view listName, const Refusal& refusal) {
  if (listName.empty()) {
    out.Put("descfix");
  }
  const auto put = [&](std::string_view part) { out.Put(part); };
  screen::PutNameOffTheScreen(listName, put);
  // A message about the list follows its name as on the screen: "R.BBS is read-only..".
  if (!refusal.aboutTheList) {
    out.Put(": ");
  }
  screen::PutTextOffTheScreen(refusal.message.View(), put);
  if (refusal.reason != 0) {
    out.Put(" (");
    out.Put(system::ErrorText(refusal.reason));
    out.Put(")");
  }
  out.Put("\n");
}

}  // namespace descfix
