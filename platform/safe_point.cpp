#include "platform/safe_point.h"

#include "platform/console.h"
#include "platform/interruption.h"

namespace descfix::platform {

void AtSafePoint() {
  ActOnStop();
  RefreshConsole();
}

}  // namespace descfix::platform
