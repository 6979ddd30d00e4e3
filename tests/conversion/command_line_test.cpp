/*
 * Feeds ReadCommandLine a table of argument vectors and compares the request, the lists and the
 * unknown option with what each row expects. The rows pin a reading from left to right: options
 * count until the first list or a "--", and a help, version or unknown option met before that
 * settles the request and leaves the lists empty. A lone "-" and an empty argument are lists, not
 * options.
 */
#include "conversion/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace descfix {
namespace {

using Request = CommandLine::Request;

// The arguments start after the program's name. unknownOption stays "" unless the request is
// kUnknownOption.
struct CommandLineCase {
  std::vector<const char*> arguments;
  Request request;
  std::vector<std::string> lists;
  std::string unknownOption;
};

TEST(CommandLineTest, TakesTheOptionsBeforeTheLists) {
  const std::vector<CommandLineCase> cases = {
      {{}, Request::kConvert, {}, ""},
      {{"FILES.BBS"}, Request::kConvert, {"FILES.BBS"}, ""},
      {{"A.BBS", "B.BBS", "C.BBS"}, Request::kConvert, {"A.BBS", "B.BBS", "C.BBS"}, ""},
      {{"--check", "A.BBS", "B.BBS"}, Request::kCheck, {"A.BBS", "B.BBS"}, ""},
      {{"--check", "--check", "A.BBS"}, Request::kCheck, {"A.BBS"}, ""},
      // After the first list, an argument is a list whatever it looks like.
      {{"A.BBS", "--check", "--help"}, Request::kConvert, {"A.BBS", "--check", "--help"}, ""},
      {{"--", "-x.BBS", "--check"}, Request::kConvert, {"-x.BBS", "--check"}, ""},
      {{"--check", "--", "--"}, Request::kCheck, {"--"}, ""},
      {{"-", "A.BBS"}, Request::kConvert, {"-", "A.BBS"}, ""},
      {{"", "A.BBS"}, Request::kConvert, {"", "A.BBS"}, ""},
      {{"--check", "--help", "A.BBS"}, Request::kHelp, {}, ""},
      {{"-h"}, Request::kHelp, {}, ""},
      {{"--version", "--bogus"}, Request::kVersion, {}, ""},
      {{"--bogus", "--help"}, Request::kUnknownOption, {}, "--bogus"},
      {{"-help"}, Request::kUnknownOption, {}, "-help"},
      {{"--HELP"}, Request::kUnknownOption, {}, "--HELP"},
  };
  for (const CommandLineCase& c : cases) {
    std::string shown;
    // Brackets show an empty argument as [] in a failure's trace.
    for (const char* argument : c.arguments) {
      shown += std::string("[") + argument + "]";
    }
    SCOPED_TRACE(shown);
    const CommandLine command = ReadCommandLine(c.arguments);
    EXPECT_EQ(command.request, c.request);
    // Copied into strings so that characters are compared.
    EXPECT_EQ(std::vector<std::string>(command.lists.begin(), command.lists.end()), c.lists);
    EXPECT_EQ(command.unknownOption, c.unknownOption);
  }
}

}  // namespace
}  // namespace descfix
