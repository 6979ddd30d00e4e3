/*
 * Acts on a pending stop first, then calls the redraw function, if SetRedrawAtSafePoints has set
 * one.
 */
#include "platform/safe_point.h"

#include "platform/interruption.h"

namespace descfix::platform {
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

}  // namespace descfix::platform
