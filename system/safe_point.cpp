// The safe point: a stop acted on, then the console's redraw when one is due.
#include "system/safe_point.h"

#include "system/interruption.h"

namespace descfix::system {
namespace {

void (*redrawWhenDue)() = nullptr;

}  // namespace

void AtSafePoint() {
  ActOnStop();
  if (redrawWhenDue != nullptr) {
    redrawWhenDue();
  }
}

void SetRedrawAtSafePoints(void (*redraw)()) {
  redrawWhenDue = redraw;
}

}  // namespace descfix::system
