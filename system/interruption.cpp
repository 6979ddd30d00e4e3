// The stop that came, marked by its signal and acted on once, where no stop is held.
#include "system/interruption.h"

#include <atomic>

#include "system/stop_notices.h"

namespace descfix::system {
namespace {

constexpr int kNoStop = 0;

// The stop that came, as 1 + its Stop value.
std::atomic<int> stopCome = kNoStop;
static_assert(std::atomic<int>::is_always_lock_free);
void (*stopAction)(Stop) = nullptr;
int stopsHeld = 0;
bool released = false;

}  // namespace

void MarkStop(Stop stop) {
  int none = kNoStop;
  stopCome.compare_exchange_strong(none, 1 + static_cast<int>(stop));
}

void CatchStops(void (*onStop)(Stop)) {
  stopAction = onStop;
  CatchStopNotices();
}

void ReleaseStops() {
  stopAction = nullptr;
  released = true;
}

bool GivesUpBrokenCalls() {
  return released && stopCome.load() != kNoStop;
}

void ActOnStop() {
  const int come = stopCome.load();
  if (come != kNoStop && stopsHeld == 0 && stopAction != nullptr) {
    void (*const action)(Stop) = stopAction;
    stopAction = nullptr;
    action(static_cast<Stop>(come - 1));
  }
}

StopsHeld::StopsHeld() {
  ++stopsHeld;
}

StopsHeld::~StopsHeld() {
  --stopsHeld;
  ActOnStop();
}

}  // namespace descfix::system
