/*
 * Runs the program in a forked child, with its streams on capture files or on special pipes, and
 * collects its output and how it ended. StartChild forks and prepares the child, which then either
 * executes the built program or calls RunProgram with a given file system. RunChild adds the
 * interrupts and the wait, whereas after StartDescfix or StartInProcess the caller has to call
 * WaitFor. Marker files let a test and a held process keep step.
 */
#include "testing/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>

#include "program/program.h"
#include "testing/scratch_directory.h"

namespace descfix::testing {
namespace {

using Clock = std::chrono::steady_clock;

#if !defined(DESCFIX_WINE64)
// A bare name, which execvp looks up in PATH.
#define DESCFIX_WINE64 "wine64"
#endif

// A pipe whose reading end is already closed.
int PipeWithoutReader() {
  int ends[2];
  if (pipe(ends) != 0) {
    return -1;
  }
  // With no reader left, a write to the other end raises SIGPIPE or, where that is ignored, fails
  // with EPIPE.
  close(ends[0]);
  return ends[1];
}

// A pipe filled up to its capacity: the reading end, and how much it holds.
std::pair<int, std::size_t> FullPipe(int& writingEnd) {
  int ends[2];
  if (pipe(ends) != 0) {
    return {-1, 0};
  }
  // Only for the filling: the write that finds no room must fail and end the loop, not wait for a
  // reader.
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  std::size_t filled = 0;
  for (ssize_t written = 0; (written = write(ends[1], block.data(), block.size())) > 0;) {
    filled += static_cast<std::size_t>(written);
  }
  // The flag belongs to the open pipe, not to one process, so the child would inherit it and its
  // writes would fail where they are meant to block.
  fcntl(ends[1], F_SETFL, 0);
  writingEnd = ends[1];
  return {ends[0], filled};
}

// What the program wrote into the full pipe once the test's own filling is read off.
std::string EmptyFullPipe(int readingEnd, std::size_t filled) {
  std::string bytes;
  char block[4096];
  for (ssize_t got = 0; (got = read(readingEnd, block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<std::size_t>(got));
  }
  close(readingEnd);
  // After a filling of 65536 bytes, 65540 bytes read leave the program's last 4. If less than the
  // filling was read, the answer is empty; without the min, substr would throw.
  return bytes.substr(std::min(filled, bytes.size()));
}

// Whether the process waits in a write to a pipe, as the kernel names where it sleeps.
bool BlockedInAPipeWrite(pid_t child) {
  return ReadBytes("/proc/" + std::to_string(child) + "/wchan").find("pipe_write") !=
         std::string::npos;
}

int StandardErrorFor(const RunOptions& options, const std::string& err, int fullPipe) {
  switch (options.standardError) {
    case RunOptions::StandardError::kCaptured:
    // A stream to be closed still gets a file here, since PrepareChild needs a descriptor for dup2
    // and closes 2 only afterwards.
    case RunOptions::StandardError::kClosed:
      break;
    case RunOptions::StandardError::kFullPipe:
      return fullPipe;
    case RunOptions::StandardError::kPipeWithoutReader:
      return PipeWithoutReader();
  }
  return open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

int StandardOutputFor(const RunOptions& options, const std::string& out) {
  switch (options.standardOutput) {
    case RunOptions::StandardOutput::kCaptured:
      break;
    case RunOptions::StandardOutput::kFull:
      // Every write to this device fails with ENOSPC, as on a full disk.
      return open("/dev/full", O_WRONLY);
    case RunOptions::StandardOutput::kPipeWithoutReader:
      return PipeWithoutReader();
  }
  return open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

// Points the standard streams at /dev/null and the two capture files, or where the options say,
// sets the limits and signals the options ask for, then enters `directory`.
void PrepareChild(const std::string& directory, const std::string& in, const std::string& out,
                  const std::string& err, const RunOptions& options, int fullPipe) {
  const int input = open(options.standardInput.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
  const int output = StandardOutputFor(options, out);
  const int error = StandardErrorFor(options, err, fullPipe);
  if (input < 0 || output < 0 || error < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
      dup2(error, 2) < 0 || chdir(directory.c_str()) != 0) {
    // Not exit: the child has a copy of the test's output buffers and exit handlers, which must
    // not run a second time.
    _exit(127);
  }
  for (const int descriptor : {input, output, error}) {
    // Numbers up to 2 are the standard streams themselves by now and must stay open.
    if (descriptor > 2) {
      close(descriptor);
    }
  }
  if (options.standardError == RunOptions::StandardError::kClosed) {
    close(2);
  }
  if (options.fileSizeLimit != 0) {
    // The hard limit is set too, so that a program without privileges cannot raise it again.
    // Capture files count as well, being files the program writes.
    const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.interruptIgnored) {
    // An ignored signal stays ignored across exec, so the program starts with it that way.
    signal(SIGINT, SIG_IGN);
  }
}

// The Linux build, through the launcher where one is given, or descfix.exe under wine with wine's
// own diagnostics kept off the screen.
[[noreturn]] void ExecDescfix(const std::vector<std::string>& arguments,
                              const RunOptions& options) {
  std::vector<std::string> command = options.launcher;
  command.push_back(DESCFIX_BINARY);
  if (RunsWindowsProgram() && !options.linuxBuild) {
    // Replaces the whole command, so a launcher is not used under wine.
    command = {DESCFIX_WINE64, std::getenv("DESCFIX_WINDOWS_PROGRAM")};
    setenv("WINEDEBUG", "-all", 1);
  }
  command.insert(command.end(), arguments.begin(), arguments.end());
  // Points into the strings of command, which must not change from here until execvp; that call
  // needs the null pointer at the end.
  std::vector<char*> argv;
  for (std::string& argument : command) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

[[noreturn]] void ConvertInChild(const std::vector<std::string>& arguments,
                                 system::FileSystem& files) {
  // Made after the fork, so it holds in the child alone. What the child changes in the ordinary
  // members of `files` stays in its own memory, and the test does not see it.
  system::ScopedReplacement<system::FileSystem> scope(files);
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  RunProgram(argv);
}

// Looks without reaping, so that the end is still there for waitpid.
bool StillRunning(pid_t child) {
  siginfo_t info{};
  // With WNOHANG the call also answers 0 when nothing has ended; si_pid tells the two apart, being
  // 0 until the child has ended.
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// wine gives the process the Windows program's command line once it starts the program in it; a
// signal before that ends wine itself.
void WaitUntilWineHasStarted(pid_t child) {
  const std::string commandLine = "/proc/" + std::to_string(child) + "/cmdline";
  const std::string program = std::getenv("DESCFIX_WINDOWS_PROGRAM");
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  // Searching back from position 0 asks whether the command line begins with the program's name. A
  // child that ends early, or 20 s, also ends the wait.
  while (ReadBytes(commandLine).rfind(program, 0) != 0 && StillRunning(child) &&
         Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Each condition sends its own signal, so options that set two of them signal twice. A child that
// has ended meanwhile is not reaped yet, so its number cannot belong to another process when kill
// is called.
void InterruptWhenAsked(pid_t child, const RunOptions& options) {
  if (options.interruptAfterSeconds > 0) {
    if (RunsWindowsProgram() && !options.linuxBuild) {
      WaitUntilWineHasStarted(child);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(options.interruptAfterSeconds));
    kill(child, options.stopSignal);
  }
  if (options.interruptWhen) {
    while (StillRunning(child) && !options.interruptWhen()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(child, options.stopSignal);
  }
  if (options.interruptWhenWriteBlocks) {
    while (StillRunning(child) && !BlockedInAPipeWrite(child)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(child, options.stopSignal);
  }
}

// Forks and lets `child` run in the new process with its streams captured.
template <typename Child>
StartedProgram StartChild(const std::string& directory, const RunOptions& options, Child child) {
  StartedProgram started;
  // The result owns the directory, because WaitFor reads the capture files in it long after this
  // function has returned.
  started.streams = std::make_unique<ScratchDirectory>();
  const std::string in = started.streams->Path("stdin");
  WriteBytes(in, options.standardInput);
  const std::string out = started.streams->Path("stdout");
  const std::string err = started.streams->Path("stderr");
  int fullPipe = -1;
  if (options.standardError == RunOptions::StandardError::kFullPipe) {
    std::tie(started.fullPipe, started.filled) = FullPipe(fullPipe);
  }
  started.started = Clock::now();
  started.pid = fork();
  if (started.pid == 0) {
    // Otherwise the child would count as a reader of the pipe that it writes to.
    close(started.fullPipe);
    PrepareChild(directory, in, out, err, options, fullPipe);
    // Must not return, or the child would carry on as a second copy of the test; both functions
    // used for it are marked noreturn.
    child();
  }
  if (fullPipe >= 0) {
    // Leaves the child's side as the only writer, so that the read in EmptyFullPipe meets the end
    // of the pipe once the program is gone.
    close(fullPipe);
  }
  return started;
}

template <typename Child>
ProgramResult RunChild(const std::string& directory, const RunOptions& options, Child child) {
  StartedProgram started = StartChild(directory, options, child);
  InterruptWhenAsked(started.pid, options);
  std::string written;
  if (started.fullPipe >= 0) {
    // Emptied only once the program has ended, or after 20 s: a write that a stop gave up must
    // not be let through by the reader first.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (StillRunning(started.pid) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Has to come before WaitFor: a program still blocked after the deadline can go on once the
    // pipe is drained, whereas waitpid would wait for it without end.
    written = EmptyFullPipe(started.fullPipe, started.filled);
  }
  ProgramResult result = WaitFor(started);
  if (started.fullPipe >= 0) {
    // The text went into the pipe, not into the file that WaitFor reads.
    result.standardError = written;
  }
  return result;
}

}  // namespace

bool RunsWindowsProgram() {
  return std::getenv("DESCFIX_WINDOWS_PROGRAM") != nullptr;
}

std::string LinuxText(const std::string& windowsText) {
  std::string text;
  std::size_t start = 0;
  for (std::size_t end; (end = windowsText.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = windowsText.substr(start, end - start);
    if (line.empty() || line.back() != '\r') {
      // The line is kept as it stands, so the test fails here but its later comparisons still have
      // the whole text.
      ADD_FAILURE() << "a line end without its CR after \"" << line << "\" in:\n" << windowsText;
      text += line + "\n";
    } else if (line.rfind("Runtime error ", 0) == 0) {
      // Keeps its CR, since this line ends in CR LF on Linux too, as Report has it.
      text += line + "\n";
    } else {
      text += line.substr(0, line.size() - 1) + "\n";
    }
  }
  // Whatever follows the last line feed has no line end to change.
  return text + windowsText.substr(start);
}

std::string OwnTextOnStandardOutput(const ProgramResult& result) {
  // Standard output is kept as the program wrote it, unlike standard error, so its line ends are
  // changed only here.
  return result.windowsProgram ? LinuxText(result.standardOutput) : result.standardOutput;
}

ProgramResult RunDescfix(const std::vector<std::string>& arguments, const std::string& directory,
                         const RunOptions& options) {
  ProgramResult result = RunChild(directory, options, [&] { ExecDescfix(arguments, options); });
  // RunChild does not set the mark that WaitFor goes by, so the text is converted here, and once
  // only: a second pass would report every line end as lacking its CR.
  if (RunsWindowsProgram() && !options.linuxBuild) {
    result.windowsProgram = true;
    result.standardError = LinuxText(result.standardError);
  }
  return result;
}

ProgramResult RunInProcess(const std::vector<std::string>& arguments, const std::string& directory,
                           system::FileSystem& files, const RunOptions& options) {
  return RunChild(directory, options, [&] { ConvertInChild(arguments, files); });
}

StartedProgram StartDescfix(const std::vector<std::string>& arguments, const std::string& directory,
                            const RunOptions& options) {
  StartedProgram started = StartChild(directory, options, [&] { ExecDescfix(arguments, options); });
  started.windowsProgram = RunsWindowsProgram() && !options.linuxBuild;
  return started;
}

StartedProgram StartInProcess(const std::vector<std::string>& arguments,
                              const std::string& directory, system::FileSystem& files) {
  return StartChild(directory, {}, [&] { ConvertInChild(arguments, files); });
}

ProgramResult WaitFor(StartedProgram& program) {
  int wait = 0;
  // Reaps the child, so this may be called once for each program, and StillRunning cannot be asked
  // about it afterwards.
  waitpid(program.pid, &wait, 0);
  ProgramResult result;
  result.seconds = std::chrono::duration<double>(Clock::now() - program.started).count();
  // A run that SIGINT ended gives status -1 and signal 2; one that exited with 3 gives status 3
  // and signal 0.
  result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  result.signal = WIFSIGNALED(wait) ? WTERMSIG(wait) : 0;
  result.standardOutput = ReadBytes(program.streams->Path("stdout"));
  result.standardError = ReadBytes(program.streams->Path("stderr"));
  if (program.windowsProgram) {
    result.windowsProgram = true;
    result.standardError = LinuxText(result.standardError);
  }
  return result;
}

void HoldUntilReleased(const std::string& marker) {
  // Written before the wait, since WaitUntilHeld looks for it. If no release comes, the process
  // goes on after 20 s, so a failed test does not leave it hanging.
  WriteBytes(marker + ".held", "");
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!Exists(marker + ".released") && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool WaitUntilHeld(const std::string& marker) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!Exists(marker + ".held")) {
    if (Clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Release(const std::string& marker) {
  // Neither marker file is removed here, so each marker serves for one hold: a second one would
  // find the release already there and pass straight through.
  WriteBytes(marker + ".released", "");
}

std::string Shown(std::string name) {
  if (RunsWindowsProgram()) {
    for (char& ch : name) {
      // Changes ASCII letters alone: "files.bbs" becomes "FILES.BBS", and bytes outside a to z
      // stay as they are.
      ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
  }
  return name;
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // The iterator gives the names in no set order; sorted, they can be compared with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace descfix::testing
