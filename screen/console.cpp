// The console: the screen drawn live on a terminal, or written out as plain text at the end.
#include "screen/console.h"

#include <array>

#include "screen/live_display.h"
#include "screen/terminal_rendering.h"
#include "screen/text_screen.h"
#include "system/process.h"

namespace descfix::screen {
namespace {

bool live = false;
bool hidden = false;
void (*deferredWrite)() = nullptr;

void WriteDeferred() {
  if (deferredWrite != nullptr) {
    deferredWrite();
  }
}

void WritePlainText() {
  if (hidden) {
    return;
  }
  WriteDeferred();
  static std::array<char, kRenderedScreenSize> text;
  system::WriteStandardError({text.data(), RenderPlainText(Screen(), text.data())});
}

}  // namespace

void StartConsole(bool shown) {
  hidden = !shown;
  live = shown && live_display::Start();
}

void ClearScreen() {
  Screen().Fill(TextScreen::kBlankCell);
  if (live) {
    live_display::Clear();
  }
}

void ClearRow(int row) {
  for (int column = 0; column < TextScreen::kColumns; ++column) {
    Screen().Store(static_cast<std::size_t>((row - 1) * TextScreen::kColumns + column),
                   TextScreen::kBlankCell);
  }
}

void SetDeferredScreenWrite(void (*write)()) {
  deferredWrite = write;
}

void RefreshConsole() {
  // Looking for changes costs a pass over the screen, so it waits for a redraw to be due.
  if (live && live_display::RedrawDue()) {
    WriteDeferred();
    live_display::Draw();
  }
}

void ShowFinalScreen() {
  if (live) {
    WriteDeferred();
    live_display::Draw();
  }
}

void CompleteScreen() {
  ShowFinalScreen();
  if (!live) {
    WritePlainText();
  }
}

void CloseConsole() {
  if (live) {
    live_display::End(Screen().LastUsedRow());
    live = false;
    return;
  }
  WritePlainText();
}

void RingTerminalBell() {
  if (live) {
    system::WriteStandardError("\a");
  }
}

}  // namespace descfix::screen
