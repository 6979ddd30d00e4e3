/*
 * Runs ReadCommandLine on literal argument vectors and compares the fields of the CommandLine it
 * returns with table rows. The first test checks the request, the lists and the refused option;
 * the second adds quiet, the file of names and the character that ends each name in it. The rows
 * hold no program name, so the first element is already a real argument. A new option needs rows
 * in the table whose fields it changes.
 */
#include "program/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace descfix {
namespace {

using Request = CommandLine::Request;

// One call and what it must give. Rows that end in help, version or an unknown option expect no
// lists, even where a list came first: "A.BBS --bogus" gives only "--bogus".
struct CommandLineCase {
  std::vector<const char*> arguments;
  Request request;
  std::vector<std::string> lists;
  std::string unknownOption;
};

TEST(CommandLineTest, TakesTheOptionsWhereverTheyStandBeforeTheEndOfThem) {
  // Help, version and an unknown option settle the outcome at the first of them: "--version
  // --bogus" is kVersion, while "--bogus --help" is kUnknownOption. "--check" does not settle it,
  // so a later "--help" still wins.
  const std::vector<CommandLineCase> cases = {
      {{}, Request::kConvert, {}, ""},
      {{"FILES.BBS"}, Request::kConvert, {"FILES.BBS"}, ""},
      {{"A.BBS", "B.BBS", "C.BBS"}, Request::kConvert, {"A.BBS", "B.BBS", "C.BBS"}, ""},
      {{"--check", "A.BBS", "B.BBS"}, Request::kCheck, {"A.BBS", "B.BBS"}, ""},
      {{"--check", "--check", "A.BBS"}, Request::kCheck, {"A.BBS"}, ""},
      // An option after a list is an option all the same, as GNU getopt reads it.
      {{"X.BBS", "--check"}, Request::kCheck, {"X.BBS"}, ""},
      {{"A.BBS", "--check", "B.BBS"}, Request::kCheck, {"A.BBS", "B.BBS"}, ""},
      {{"A.BBS", "--check", "--help"}, Request::kHelp, {}, ""},
      {{"A.BBS", "--bogus"}, Request::kUnknownOption, {}, "--bogus"},
      // From "--" on, an argument is a list whatever it looks like.
      {{"--", "-x.BBS", "--check"}, Request::kConvert, {"-x.BBS", "--check"}, ""},
      {{"A.BBS", "--", "--check"}, Request::kConvert, {"A.BBS", "--check"}, ""},
      {{"--check", "--", "--"}, Request::kCheck, {"--"}, ""},
      {{"-", "A.BBS"}, Request::kConvert, {"-", "A.BBS"}, ""},
      {{"", "A.BBS"}, Request::kConvert, {"", "A.BBS"}, ""},
      {{"--check", "--help", "A.BBS"}, Request::kHelp, {}, ""},
      {{"-h"}, Request::kHelp, {}, ""},
      {{"--version", "--bogus"}, Request::kVersion, {}, ""},
      {{"--bogus", "--help"}, Request::kUnknownOption, {}, "--bogus"},
      {{"-help"}, Request::kUnknownOption, {}, "-help"},
      {{"--HELP"}, Request::kUnknownOption, {}, "--HELP"},
      // A file of names needs its name after "=".
      {{"--files-from", "A.BBS"}, Request::kUnknownOption, {}, "--files-from"},
      {{"--files-from="}, Request::kUnknownOption, {}, "--files-from="},
      {{"--files0-from="}, Request::kUnknownOption, {}, "--files0-from="},
      {{"-qx"}, Request::kUnknownOption, {}, "-qx"},
  };
  for (const CommandLineCase& c : cases) {
    std::string shown;
    for (const char* argument : c.arguments) {
      // The brackets keep an empty argument visible: {"", "A.BBS"} is traced as "[][A.BBS]".
      shown += std::string("[") + argument + "]";
    }
    SCOPED_TRACE(shown);
    // The row is const, so the call gets a copy of its own. The copy lives to the end of the pass,
    // as long as the command that is read from it.
    std::vector<const char*> arguments = c.arguments;
    const CommandLine command = ReadCommandLine(arguments);
    EXPECT_EQ(command.request, c.request);
    // Turned into strings so that characters are compared and not the addresses of literals.
    EXPECT_EQ(std::vector<std::string>(command.lists.begin(), command.lists.end()), c.lists);
    EXPECT_EQ(command.unknownOption, c.unknownOption);
  }
}

// The options that change how a run goes, and not what it does.
TEST(CommandLineTest, TakesQuietAndAFileOfNamesBesideTheRequest) {
  struct RunCase {
    std::vector<const char*> arguments;
    Request request;
    bool quiet;
    std::string filesFrom;
    std::vector<std::string> lists;
  };
  const std::vector<RunCase> cases = {
      {{"A.BBS"}, Request::kConvert, false, "", {"A.BBS"}},
      {{"-q", "A.BBS"}, Request::kConvert, true, "", {"A.BBS"}},
      {{"A.BBS", "--quiet", "--check"}, Request::kCheck, true, "", {"A.BBS"}},
      {{"--files-from=AREAS.TXT"}, Request::kConvert, false, "AREAS.TXT", {}},
      {{"X.BBS", "--files-from=-", "-q"}, Request::kConvert, true, "-", {"X.BBS"}},
      {{"--", "-q", "--files-from=A"}, Request::kConvert, false, "", {"-q", "--files-from=A"}},
      {{"--files0-from=AREAS"}, Request::kConvert, false, "AREAS", {}},
  };
  for (const RunCase& c : cases) {
    // front() on an empty vector is undefined, hence the test for empty here.
    SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments.front());
    std::vector<const char*> arguments = c.arguments;
    const CommandLine command = ReadCommandLine(arguments);
    EXPECT_EQ(command.request, c.request);
    EXPECT_EQ(command.quiet, c.quiet);
    EXPECT_EQ(command.filesFrom, c.filesFrom);
    // The expected end is worked out from the first argument and not kept in the row. Only the
    // "--files0-from" row expects a zero character; the others expect a newline, even those that
    // name no file. A new row of that kind must extend this condition.
    EXPECT_EQ(command.namesEnd,
              c.arguments.front() == std::string("--files0-from=AREAS") ? '\0' : '\n');
    EXPECT_EQ(std::vector<std::string>(command.lists.begin(), command.lists.end()), c.lists);
  }
}

}  // namespace
}  // namespace descfix
