// Every command of the README, run as it is written there with the built program: the sysop's
// on a board at /srv/bbs (a scratch directory put there in a mount namespace of the command's
// own, so that nothing of the machine's /srv is touched), the quick start in a scratch copy of
// the source tree. The few that need root's rights over the machine or the network, or that build
// the whole tree and run this very suite, are named below with their reasons, and nothing else is
// left out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/expected_screen.h"
#include "testing/list_files.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
using testing::ExpectedScreen;
using testing::ReadBytes;
using testing::WriteBytes;

using Files = std::map<std::string, std::string>;

const std::string kSource = DESCFIX_SOURCE;

// The README's test command, which .ci/run runs as it stands there.
const std::string kTestCommand =
    "cmake -S . -B build && cmake --build build -j \"$(nproc)\" && ctest --test-dir build "
    "--output-on-failure --no-tests=error -j \"$(nproc)\"";

// The README's commands that no test here runs, and why.
const std::map<std::string, std::string> kNotRunHere = {
    {"apt-get update && apt-get install -y g++ cmake make libgtest-dev groff-base man-db patch",
     "installs packages: it needs root and the network"},
    {"cmake -S . -B build && cmake --build build",
     "builds the whole tree with its tests: the test command, which .ci/run runs, begins so"},
    {kTestCommand, "builds and runs this suite, within which it would run itself: .ci/run runs it"},
    {"cmake --install build --strip",
     "installs into /usr/local, which needs root: the install_tree test installs so into a "
     "scratch prefix"},
};

// A command as the README gives it, and the shell that runs it: bash at a sysop's prompt, sh for
// a line of a crontab, as cron runs it, with the PATH that cron gives it.
struct ReadmeCommand {
  std::string shell;
  std::string command;
  // Empty for the PATH the test was given.
  std::string path{};
};

// The commands of the README's code blocks, in order. A block says what it holds: "sh" a command
// a line, "crontab" a crontab's lines (the five time fields, then the command; or a setting of
// PATH for the lines after it), "text" no command.
std::vector<ReadmeCommand> ReadmeCommands() {
  std::istringstream readme(ReadBytes(kSource + "/README.md"));
  std::vector<ReadmeCommand> commands;
  std::string line;
  std::string kind;
  bool inBlock = false;
  // Cron's own PATH, until the crontab sets another.
  std::string cronPath;
  while (std::getline(readme, line)) {
    const std::size_t indent = line.find_first_not_of(' ');
    const std::string text = indent == std::string::npos ? "" : line.substr(indent);
    if (text.starts_with("```")) {
      inBlock = !inBlock;
      kind = text.substr(3);
      cronPath = "/usr/bin:/bin";
      EXPECT_TRUE(!inBlock || kind == "sh" || kind == "crontab" || kind == "text")
          << "a README block of unknown kind \"" << kind << "\": " << line;
    } else if (inBlock && !text.empty() && !text.starts_with("#")) {
      if (kind == "sh") {
        commands.push_back({"bash", text});
      } else if (kind == "crontab" && text.starts_with("PATH=")) {
        cronPath = text.substr(5);
      } else if (kind == "crontab") {
        std::istringstream fields(text);
        std::string field;
        for (int time = 0; time < 5; ++time) {
          fields >> field;
        }
        std::string command;
        std::getline(fields >> std::ws, command);
        commands.push_back({"sh", command, cronPath});
      }
    }
  }
  EXPECT_FALSE(inBlock) << "the README's last code block is not closed";
  return commands;
}

struct ShellResult {
  int status = -1;
  std::string standardOutput;
  std::string standardError;
};

// Runs `command` with `shell` in `directory`, with the built descfix first on the PATH, nothing
// on standard input and both output streams captured. Where `board` is given, the command runs in
// a mount namespace of its own in which that directory is /srv.
ShellResult RunShell(const ReadmeCommand& command, const std::string& directory,
                     const std::string& board = "") {
  const testing::ScratchDirectory streams;
  const std::string bin = streams.Path("bin");
  fs::create_directory(bin);
  fs::create_symlink(DESCFIX_BINARY, bin + "/descfix");
  const char* inherited = std::getenv("PATH");
  const std::string path = bin + ":" +
                           (!command.path.empty()  ? command.path
                            : inherited == nullptr ? ""
                                                   : inherited);
  std::vector<std::string> arguments = {command.shell, "-c", command.command};
  if (!board.empty()) {
    arguments = {"unshare",
                 "--mount",
                 "--propagation",
                 "private",
                 "--",
                 "/bin/sh",
                 "-c",
                 "mount --bind \"$1\" /srv && cd \"$2\" && exec \"$3\" -c \"$4\"",
                 "sh",
                 board,
                 directory,
                 command.shell,
                 command.command};
  }
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(streams.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(streams.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        (board.empty() && chdir(directory.c_str()) != 0) || setenv("PATH", path.c_str(), 1) != 0) {
      _exit(126);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  ShellResult result;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  result.standardOutput = ReadBytes(streams.Path("out"));
  result.standardError = ReadBytes(streams.Path("err"));
  return result;
}

// Every regular file under `root`, by its path from there.
Files FilesUnder(const std::string& root) {
  Files files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path().string());
    }
  }
  return files;
}

// The README's command of that text, or null.
const ReadmeCommand* Find(const std::vector<ReadmeCommand>& commands, const std::string& command) {
  const auto found = std::find_if(commands.begin(), commands.end(),
                                  [&](const ReadmeCommand& c) { return c.command == command; });
  return found == commands.end() ? nullptr : &*found;
}

bool Names(const std::vector<ReadmeCommand>& commands, const std::string& command) {
  return Find(commands, command) != nullptr;
}

const std::string& Example() {
  static const std::string example = ReadBytes(kSource + "/examples/FILES.BBS");
  return example;
}

// The board the sysop's commands run on: one area whose list is to be converted, the example, and
// one whose list was converted on a night before.
const std::string kConvertedBefore = "A.ZIP  a file\r\n+more\r\n";

Files Board() {
  return {{"bbs/area1/FILES.BBS", Example()}, {"bbs/area2/FILES.BBS", kConvertedBefore}};
}

// The board after area1's list is converted, with its backup, and area2's left as it was.
Files BoardConverted() {
  return {{"bbs/area1/FILES.BAK", Example()},
          {"bbs/area1/FILES.BBS", testing::Converted(Example())},
          {"bbs/area2/FILES.BBS", kConvertedBefore}};
}

const std::string kExampleConverted = "  Finished: 28 lines read, 12 rewritten.";
const std::string kOneOfEach = "descfix: 1 converted, 1 left as it was, 0 refused.\n";

// --- The sysop's commands ------------------------------------------------------------------------

struct BoardCase {
  std::string name;
  // As the README writes it, and the shell that runs it; the PATH is the README's.
  ReadmeCommand command;
  int status;
  std::string standardOutput;
  std::string standardError;
  // Every file under /srv afterwards.
  Files after;
  // Of these files, only their beginning is checked: what a check wrote for patch, which patch
  // has then shown whole by what it made of the list.
  Files beginnings{};
  // The same command on the next night, where it changes nothing: its standard error, and
  // whether it is run at all.
  bool runAgain = false;
  std::string standardErrorAgain{};
  friend std::ostream& operator<<(std::ostream& out, const BoardCase& c) { return out << c.name; }
};

const std::vector<BoardCase>& BoardCases() {
  static const std::vector<BoardCase> cases = {
      {.name = "OneList",
       .command = {"bash", "cd /srv/bbs/area1 && descfix FILES.BBS"},
       .status = 0,
       .standardOutput = "",
       .standardError =
           ExpectedScreen({.list = "FILES.BBS", .lineCount = "28", .notice = kExampleConverted}),
       .after = {{"bbs/area1/FILES.BAK", Example()},
                 {"bbs/area1/FILES.BBS", testing::Converted(Example())},
                 {"bbs/area2/FILES.BBS", kConvertedBefore}}},
      {.name = "EveryArea",
       .command = {"bash", "cd /srv/bbs && descfix */FILES.BBS"},
       .status = 0,
       .standardOutput = "",
       .standardError =
           ExpectedScreen(
               {.list = "area1/FILES.BBS", .lineCount = "28", .notice = kExampleConverted}) +
           ExpectedScreen(
               {.list = "area2/FILES.BBS",
                .backupShown = false,
                .lineCount = "2",
                .notice = "  Finished: 2 lines read, 0 rewritten.. list left as it was."}) +
           kOneOfEach,
       .after = BoardConverted()},
      {.name = "Cron",
       .command = {"sh", "cd /srv/bbs && descfix -q */FILES.BBS"},
       .status = 0,
       .standardOutput = "",
       .standardError = kOneOfEach,
       .after = BoardConverted(),
       .runAgain = true,
       .standardErrorAgain = ""},
      {.name = "NamesFromFind",
       .command = {"bash",
                   "cd /srv/bbs && find . -name FILES.BBS -print0 | descfix -q --files0-from=-"},
       .status = 0,
       .standardOutput = "",
       .standardError = kOneOfEach,
       .after = BoardConverted(),
       .runAgain = true,
       .standardErrorAgain = ""},
      {.name = "CheckThenPatch",
       .command = {"bash",
                   "cd /srv/bbs && descfix --check */FILES.BBS >fix.diff; [ $? -eq 1 ] && patch "
                   "-p0 <fix.diff"},
       .status = 0,
       .standardOutput = "patching file area1/FILES.BBS\n",
       .standardError =
           ExpectedScreen({.list = "area1/FILES.BBS",
                           .backupShown = false,
                           .lineCount = "28",
                           .notice = "  Checked: 28 lines read, 12 would be rewritten."}) +
           ExpectedScreen({.list = "area2/FILES.BBS",
                           .backupShown = false,
                           .lineCount = "2",
                           .notice = "  Checked: 2 lines read, 0 would be rewritten."}) +
           "descfix: 1 would change, 1 would not, 0 could not be checked.\n",
       .after = {{"bbs/area1/FILES.BBS", testing::Converted(Example())},
                 {"bbs/area2/FILES.BBS", kConvertedBefore}},
       .beginnings = {{"bbs/fix.diff",
                       "--- area1/FILES.BBS\t\n+++ area1/FILES.BBS\t\n@@ -1,28 +1,28 @@\n"}}},
  };
  return cases;
}

class ReadmeBoardTest : public ::testing::TestWithParam<BoardCase> {
 protected:
  void SetUp() override {
    SKIP_FOR_WINDOWS_PROGRAM("the README's commands are those of a Linux board");
    if (!fs::is_directory("/srv")) {
      GTEST_SKIP() << "the machine has no /srv to put a board at";
    }
    fs::create_directory(board_.Path("srv"));
    const ShellResult probe = RunShell({"sh", "true"}, "/", board_.Path("srv"));
    if (probe.status != 0) {
      GTEST_SKIP() << "cannot put a board at /srv in a mount namespace of its own (unshare, as "
                      "root): "
                   << probe.standardError;
    }
    for (const auto& [name, bytes] : Board()) {
      fs::create_directories(fs::path(board_.Path("srv/" + name)).parent_path());
      WriteBytes(board_.Path("srv/" + name), bytes);
    }
  }

  testing::ScratchDirectory board_;
};

TEST_P(ReadmeBoardTest, RunsAsTheReadmeSays) {
  const BoardCase& c = GetParam();
  ASSERT_FALSE(Example().empty());
  const std::vector<ReadmeCommand> commands = ReadmeCommands();
  const ReadmeCommand* command = Find(commands, c.command.command);
  ASSERT_NE(command, nullptr) << "the README no longer says it";
  EXPECT_EQ(command->shell, c.command.shell);
  const ShellResult result = RunShell(*command, "/", board_.Path("srv"));
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.standardOutput, c.standardOutput);
  EXPECT_EQ(result.standardError, c.standardError);
  Files after = FilesUnder(board_.Path("srv"));
  for (const auto& [name, beginning] : c.beginnings) {
    EXPECT_TRUE(after[name].starts_with(beginning)) << name << ":\n" << after[name];
    after.erase(name);
  }
  EXPECT_EQ(after, c.after);
  if (c.runAgain) {
    const ShellResult again = RunShell(*command, "/", board_.Path("srv"));
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.standardOutput, "");
    EXPECT_EQ(again.standardError, c.standardErrorAgain);
    EXPECT_EQ(FilesUnder(board_.Path("srv")), c.after);
  }
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeBoardTest, ::testing::ValuesIn(BoardCases()),
                         [](const auto& info) { return info.param.name; });

// --- The quick start, in a copy of the source tree -----------------------------------------------

const std::string kQuickBuild = "cmake -S . -B build && cmake --build build --target descfix";
const std::string kDemo =
    "mkdir -p demo && cp examples/FILES.BBS demo/ && cd demo && ../build/descfix FILES.BBS";
const std::string kManualPage = "man -l build/descfix.1";

// The source tree without what builds, runs and git leave in it.
void CopySourceTree(const std::string& to) {
  for (const fs::directory_entry& entry : fs::directory_iterator(kSource)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("build") || name.starts_with("crash-") || name == "demo" ||
        name == ".git") {
      continue;
    }
    fs::copy(entry.path(), fs::path(to) / name,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

// The quick start builds the tool alone from a fresh tree, converts the example with it, and the
// manual page it made reads as a manual page; each command runs in a shell of its own, from the
// tree's top, in the README's order.
TEST(ReadmeQuickStartTest, BuildsTheToolAloneAndConvertsTheExample) {
  SKIP_FOR_WINDOWS_PROGRAM("the quick start builds the Linux program");
  const std::vector<ReadmeCommand> commands = ReadmeCommands();
  for (const std::string& command : {kQuickBuild, kDemo, kManualPage}) {
    ASSERT_TRUE(Names(commands, command)) << "the README no longer says " << command;
  }
  const testing::ScratchDirectory work;
  const std::string tree = work.Path("descfix");
  fs::create_directory(tree);
  CopySourceTree(tree);

  const ShellResult built = RunShell({"bash", kQuickBuild}, tree);
  ASSERT_EQ(built.status, 0) << built.standardOutput << built.standardError;
  EXPECT_TRUE(fs::is_regular_file(tree + "/build/descfix"));
  EXPECT_TRUE(fs::is_regular_file(tree + "/build/descfix.1"));
  EXPECT_FALSE(testing::Exists(tree + "/build/tests/descfix_tests")) << "not the tool alone";

  const ShellResult demo = RunShell({"bash", kDemo}, tree);
  EXPECT_EQ(demo.status, 0);
  EXPECT_EQ(demo.standardOutput, "");
  EXPECT_EQ(demo.standardError,
            ExpectedScreen({.list = "FILES.BBS", .lineCount = "28", .notice = kExampleConverted}));
  EXPECT_EQ(FilesUnder(tree + "/demo"),
            (Files{{"FILES.BAK", Example()}, {"FILES.BBS", testing::Converted(Example())}}));

  if (RunShell({"sh", "command -v man"}, tree).status != 0) {
    GTEST_SKIP() << "man is not installed (package man-db): " << kManualPage << " is not run";
  }
  const ShellResult page = RunShell({"bash", kManualPage}, tree);
  EXPECT_EQ(page.status, 0) << page.standardError;
  EXPECT_TRUE(page.standardOutput.starts_with("DESCFIX(1)")) << page.standardOutput;
  for (const char* line :
       {"\nNAME\n", "\nOPTIONS\n", "\nEXAMPLES\n", "\ndescfix " DESCFIX_VERSION " "}) {
    EXPECT_NE(page.standardOutput.find(line), std::string::npos) << line;
  }
}

// --- Nothing left out --------------------------------------------------------------------------

// Every command of the README is run by a test above or named with its reason why not, and every
// one they name is in the README; the test command is the one that CI runs.
TEST(ReadmeCommandsTest, EachIsRunOrNamedWhyNot) {
  const std::vector<ReadmeCommand> commands = ReadmeCommands();
  std::set<std::string> known = {kQuickBuild, kDemo, kManualPage};
  for (const BoardCase& c : BoardCases()) {
    known.insert(c.command.command);
  }
  for (const auto& [command, why] : kNotRunHere) {
    EXPECT_TRUE(Names(commands, command)) << "not in the README: " << command;
    known.insert(command);
  }
  for (const ReadmeCommand& command : commands) {
    EXPECT_EQ(known.count(command.command), 1u) << "no test runs: " << command.command;
  }
  EXPECT_NE(ReadBytes(kSource + "/.ci/run").find(kTestCommand), std::string::npos)
      << ".ci/run does not run the README's test command as it stands there";
}

}  // namespace
}  // namespace descfix
