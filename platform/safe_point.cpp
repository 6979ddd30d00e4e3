#include "platform/safe_point.h"

#include "platform/console.h"
#include "platform/interruption.h"

namespace descfix::platform {

void AtSafePoint() {
  ActOnInterruption();
  RefreshConsole();
}

}  // namespace descfix::platform
