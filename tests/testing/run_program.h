#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/file_system.h"
#include "testing/scratch_directory.h"

namespace descfix::testing {

struct ProgramResult {
  // The exit status, or -1 when a signal ended the program.
  int status = -1;
  // The signal that ended the program, or 0.
  int signal = 0;
  std::string standardOutput;
  std::string standardError;
  double seconds = 0;
  // The run was of descfix.exe.
  bool windowsProgram = false;
};

struct RunOptions {
  // Sends `stopSignal` this many seconds after the start, when not 0: for descfix.exe, after wine
  // has started it, which can take most of a second on a loaded machine.
  double interruptAfterSeconds = 0;
  // Sends `stopSignal` as soon as this holds, polled every millisecond while the program runs.
  std::function<bool()> interruptWhen;
  // Sends `stopSignal` as soon as the program waits in a write to a pipe: with kFullPipe, the
  // first write of its screen.
  bool interruptWhenWriteBlocks = false;
  int stopSignal = SIGINT;
  // Starts the program with SIGINT ignored, as a shell starts a job in the background.
  bool interruptIgnored = false;
  // Caps the size of the files the program writes, when not 0. SIGXFSZ is left at its default,
  // which ends a program that does not see to it.
  std::uint64_t fileSizeLimit = 0;
  // How the program finds its standard error, instead of a capture file; kFullPipe is a pipe that
  // is full before the program starts, so that its every write blocks until the test empties it,
  // once the program has ended (or after 20 s, for one that waits on it still); what it wrote is
  // then captured.
  enum class StandardError { kCaptured, kClosed, kPipeWithoutReader, kFullPipe };
  StandardError standardError = StandardError::kCaptured;
  // How the program finds its standard output, instead of a capture file: a disk that is full
  // (/dev/full), or a pipe whose reader is gone.
  enum class StandardOutput { kCaptured, kFull, kPipeWithoutReader };
  StandardOutput standardOutput = StandardOutput::kCaptured;
  // What the program reads on its standard input, instead of the null device's nothing.
  std::string standardInput;
  // Runs the Linux build even where the runs are of descfix.exe, to compare the two.
  bool linuxBuild = false;
  // A command that runs the Linux build, given it and its arguments after its own: `unshare -p
  // --fork` runs it as the first process of a process namespace of its own.
  std::vector<std::string> launcher;
};

// True when the runs are of descfix.exe under wine: DESCFIX_WINDOWS_PROGRAM names it. A test of
// what only Linux can make skips itself then; a run in this process (RunInProcess) is always the
// Linux build's.
bool RunsWindowsProgram();

// Skips the test, saying why, when the runs are of descfix.exe.
#define SKIP_FOR_WINDOWS_PROGRAM(why)                            \
  if (::descfix::testing::RunsWindowsProgram()) {                \
    GTEST_SKIP() << "not for descfix.exe under wine: " << (why); \
  }

// The reasons that recur.
inline constexpr const char* kFaultInThisProcess =
    "the fault is put at one call of a run in this process, which is the Linux build; "
    "descfix.exe's seam is tested by the cross-built unit tests";
inline constexpr const char* kUnixLink =
    "wine shows a Unix symbolic link as the file it leads to, and makes no link of Windows' own";

// descfix.exe writes its own text with Windows' line ends, CR LF: the text as the Linux build
// writes it, each CR LF a LF but in the report of a run-time error, which ends in CR LF on every
// system, as DOS wrote it. A line end without its CR fails the test.
std::string LinuxText(const std::string& windowsText);

// The program's own text on standard output, its help or its version, as the Linux build writes
// it: LinuxText of descfix.exe's.
std::string OwnTextOnStandardOutput(const ProgramResult& result);

// Runs the built descfix with the arguments in `directory`, with nothing on standard input (unless
// the options give it) and both output streams captured in files outside that directory. The
// standard error of descfix.exe is given as LinuxText reads it, so that one expectation serves
// both builds; its standard output is given byte for byte.
ProgramResult RunDescfix(const std::vector<std::string>& arguments, const std::string& directory,
                         const RunOptions& options = {});

// Runs the conversion as the program's entry does, in a child of this process whose file system
// is `files`, so that a fault can be put at one exact call. Otherwise like RunDescfix.
ProgramResult RunInProcess(const std::vector<std::string>& arguments, const std::string& directory,
                           system::FileSystem& files, const RunOptions& options = {});

// A program started in a child of this process that is still to be waited for.
struct StartedProgram {
  int pid = -1;
  std::unique_ptr<ScratchDirectory> streams;
  // The reading end of a kFullPipe standard error, and how much of it the test filled.
  int fullPipe = -1;
  std::size_t filled = 0;
  std::chrono::steady_clock::time_point started;
  // descfix.exe's run, whose standard error WaitFor reads as LinuxText does.
  bool windowsProgram = false;
};

// Like RunDescfix, but returns as soon as the run has started; WaitFor collects its end.
StartedProgram StartDescfix(const std::vector<std::string>& arguments, const std::string& directory,
                            const RunOptions& options = {});

// Like RunInProcess, but returns as soon as the run has started; WaitFor collects its end.
StartedProgram StartInProcess(const std::vector<std::string>& arguments,
                              const std::string& directory, system::FileSystem& files);
ProgramResult WaitFor(StartedProgram& program);

// For a run held at a chosen call, from the call's hook: marks that it is held at `marker`, a
// path outside the run's directories, and returns once the test has released it (or after 20 s).
void HoldUntilReleased(const std::string& marker);
// For the test: waits until the run is held (false after 20 s), and releases it.
bool WaitUntilHeld(const std::string& marker);
void Release(const std::string& marker);

// A name as the program under test shows it: as given on Linux, in upper case on descfix.exe, as
// DOS showed it.
std::string Shown(std::string name);

// The names in a directory, sorted.
std::vector<std::string> DirectoryEntries(const std::string& directory);

}  // namespace descfix::testing
