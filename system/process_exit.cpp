// The process's end on every system: the files still open left as the file system promises.
#include "system/file_system.h"
#include "system/interruption.h"
#include "system/process.h"
#include "system/process_end.h"

namespace descfix::system {

// Every end of the process comes through one of these two, so that no end leaves a file to the
// system without the file system's care for it.
void ExitProcess(std::uint8_t status) {
  Installed<FileSystem>().PrepareForExit();
  EndProcess(status);
}

void ExitByStopSignal() {
  Installed<FileSystem>().PrepareForExit();
  EndProcessByStopSignal();
}

}  // namespace descfix::system
