// The stops on Windows: Ctrl-C and the console's close, log-off and shut-down, each noticed on a
// thread of the console's own.
#include <windows.h>

#include "system/interruption.h"
#include "system/process_end.h"
#include "system/stop_notices.h"

namespace descfix::system {
namespace {

// What a console process ended by Ctrl-C or by its closed window ends with.
constexpr UINT kEndedByConsole = 0xC000013A;

// Windows calls this on a thread of its own. Ctrl-Break is the console's, not a stop. After a
// closed window, a log-off or a shut-down Windows ends the process as soon as this returns, so it
// waits, for the run to reach its next safe point and end there; Windows gives it a few seconds.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      MarkStop(Stop::kInterrupt);
      return TRUE;
    case CTRL_BREAK_EVENT:
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      MarkStop(Stop::kTermination);
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// A caller that started the process with Ctrl-C ignored keeps it ignored: Windows then passes
// the handler no Ctrl-C at all.
void CatchStopNotices() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void EndProcessByStopSignal() {
  // At once, as EndProcess does (windows_process.cpp), with the status of its own.
  TerminateProcess(GetCurrentProcess(), kEndedByConsole);
  ::ExitProcess(kEndedByConsole);
}

}  // namespace descfix::system
