#include "testing/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "testing/scratch_directory.h"

namespace descfix::testing {
namespace {

[[noreturn]] void StartChild(const std::vector<std::string>& arguments,
                             const std::string& directory, const std::string& out,
                             const std::string& err) {
  const int input = open("/dev/null", O_RDONLY);
  const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || output < 0 || error < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
      dup2(error, 2) < 0 || chdir(directory.c_str()) != 0) {
    _exit(127);
  }
  std::vector<char*> argv;
  std::string program = DESCFIX_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

ProgramResult RunDescfix(const std::vector<std::string>& arguments, const std::string& directory,
                         const RunOptions& options) {
  ScratchDirectory streams;
  const std::string out = streams.Path("stdout");
  const std::string err = streams.Path("stderr");
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    StartChild(arguments, directory, out, err);
  }
  if (options.interruptAfterSeconds > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(options.interruptAfterSeconds));
    kill(child, SIGINT);
  }
  int wait = 0;
  waitpid(child, &wait, 0);
  ProgramResult result;
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  result.standardOutput = ReadBytes(out);
  result.standardError = ReadBytes(err);
  return result;
}

std::string PlainScreen(const std::map<int, std::string>& rows) {
  std::string screen;
  int row = 0;
  for (const auto& [number, text] : rows) {
    for (++row; row < number; ++row) {
      screen += "\n";
    }
    screen += text + "\n";
  }
  return screen;
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace descfix::testing
