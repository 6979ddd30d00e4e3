// The count of lines read, put into the screen only when the screen is drawn.
#include "conversion/list_walk.h"

#include "screen/console.h"
#include "screen/screen_writer.h"
#include "tables/screen_rows.h"

namespace descfix {
namespace {

const DecimalCounter* countOnShow = nullptr;
bool countWrapped = false;

void PutLineCount() {
  // Before the first line there is no count to show; after a wrap, 0 is one.
  if (countOnShow->Value() != 0 || countWrapped) {
    screen::ShowMessage(kCountColumn, kLineRow, countOnShow->LastDigits(countOnShow->DigitCount()));
  }
}

}  // namespace

void ShowLineCount(const DecimalCounter& count) {
  countOnShow = &count;
  countWrapped = false;
  screen::SetDeferredScreenWrite(PutLineCount);
}

void LineCountWraps() {
  PutLineCount();
  countWrapped = true;
}

void StopShowingLineCount() {
  PutLineCount();
  screen::SetDeferredScreenWrite(nullptr);
  countOnShow = nullptr;
}

}  // namespace descfix
