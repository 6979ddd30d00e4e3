/*
 * Runs rows of arguments through ReadCommandLine and compares the CommandLine that comes back. The
 * first table checks what the run is to do: the request, the lists and, for a refused option, its
 * text and its fault. The second checks what travels beside the request: how much is told, the
 * file of names and the character that ends a name in it. A short last table checks keepDate. The
 * rows hold the arguments alone, without the program's name before them.
 */
#include "program/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace descfix {
namespace {

using Request = CommandLine::Request;
using Fault = CommandLine::Fault;
using Telling = CommandLine::Telling;

// One row: the arguments and what must be read from them. Where the request is help, version or a
// wrong option, the expected lists are empty, even if a list stood before the option, as in
// "A.BBS", "--bogus".
struct CommandLineCase {
  std::vector<const char*> arguments;
  Request request;
  std::vector<std::string> lists;
  // The option as the fault reports it. An unknown long option comes back as typed, "--=x" whole.
  // An ambiguous one loses its value, so "--ver=1" gives "--ver". A beginning that fits one option
  // gives the full name, so "--c=1" gives "--check". A letter stands without its dash.
  std::string wrongOption;
  // The default lets the rows that expect no wrong option leave the fault out and still have it
  // checked.
  Fault fault = Fault::kNone;
};

// Reading stops at the first help, version or wrong option, so the order of two such options
// decides: "--version", "--bogus" asks for the version, while "--bogus", "--help" is a fault.
// "--check" does not stop it, and a later "--help" takes its place.
TEST(CommandLineTest, TakesTheOptionsWhereverTheyStandBeforeTheEndOfThem) {
  // Some rows turn on one letter. "--v" begins both --verbose and --version, but "--vers" only the
  // second. "--files" begins --files-from and --files0-from, and "--files-f" only the first, which
  // then takes "AREAS" as its value and leaves "A.BBS" as the one list. In "-qeh" the q is taken
  // and the e is refused before the h is reached.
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
      {{"A.BBS", "--bogus"}, Request::kWrongOption, {}, "--bogus", Fault::kUnknown},
      // From "--" on, an argument is a list whatever it looks like.
      {{"--", "-x.BBS", "--check"}, Request::kConvert, {"-x.BBS", "--check"}, ""},
      {{"A.BBS", "--", "--check"}, Request::kConvert, {"A.BBS", "--check"}, ""},
      {{"--check", "--", "--"}, Request::kCheck, {"--"}, ""},
      {{"-", "A.BBS"}, Request::kConvert, {"-", "A.BBS"}, ""},
      {{"", "A.BBS"}, Request::kConvert, {"", "A.BBS"}, ""},
      {{"--check", "--help", "A.BBS"}, Request::kHelp, {}, ""},
      {{"-h"}, Request::kHelp, {}, ""},
      {{"--version", "--bogus"}, Request::kVersion, {}, ""},
      {{"--bogus", "--help"}, Request::kWrongOption, {}, "--bogus", Fault::kUnknown},
      // Letters together, each in turn, as getopt reads them: -h is asked before the rest.
      {{"-help"}, Request::kHelp, {}, ""},
      {{"-qeh"}, Request::kWrongOption, {}, "e", Fault::kUnknownLetter},
      {{"--HELP"}, Request::kWrongOption, {}, "--HELP", Fault::kUnknown},
      {{"--=x"}, Request::kWrongOption, {}, "--=x", Fault::kUnknown},
      {{"-qx"}, Request::kWrongOption, {}, "x", Fault::kUnknownLetter},
      // A long option by any beginning that no other shares; the whole name wins over a longer
      // one that it begins.
      {{"--che", "A.BBS"}, Request::kCheck, {"A.BBS"}, ""},
      {{"--he"}, Request::kHelp, {}, ""},
      {{"--vers"}, Request::kVersion, {}, ""},
      {{"--v"}, Request::kWrongOption, {}, "--v", Fault::kAmbiguous},
      {{"--ver=1"}, Request::kWrongOption, {}, "--ver", Fault::kAmbiguous},
      {{"--files"}, Request::kWrongOption, {}, "--files", Fault::kAmbiguous},
      {{"--check=yes"}, Request::kWrongOption, {}, "--check", Fault::kNeedlessArgument},
      {{"--c=1"}, Request::kWrongOption, {}, "--check", Fault::kNeedlessArgument},
      // A file of names needs a name, after "=" or as the next argument.
      {{"--files-from"}, Request::kWrongOption, {}, "--files-from", Fault::kMissingArgument},
      {{"--files-from="}, Request::kWrongOption, {}, "--files-from", Fault::kMissingArgument},
      {{"--files0-from", ""}, Request::kWrongOption, {}, "--files0-from", Fault::kMissingArgument},
      {{"--files-f", "AREAS", "A.BBS"}, Request::kConvert, {"A.BBS"}, ""},
  };
  for (const CommandLineCase& c : cases) {
    // The brackets keep an empty argument visible in a failure: "", "A.BBS" is shown as
    // "[][A.BBS]".
    std::string shown;
    for (const char* argument : c.arguments) {
      shown += std::string("[") + argument + "]";
    }
    SCOPED_TRACE(shown);
    // The row is const, so the reader gets a copy that is not. The copy lives until the checks
    // below are done.
    std::vector<const char*> arguments = c.arguments;
    const CommandLine command = ReadCommandLine(arguments);
    EXPECT_EQ(command.request, c.request);
    // Both sides are made vectors of strings, so that the text of the names is compared.
    EXPECT_EQ(std::vector<std::string>(command.lists.begin(), command.lists.end()), c.lists);
    EXPECT_EQ(command.wrongOption, c.wrongOption);
    EXPECT_EQ(command.fault, c.fault);
  }
}

// The options that change how a run goes, and not what it does.
TEST(CommandLineTest, TakesQuietAndAFileOfNamesBesideTheRequest) {
  struct RunCase {
    std::vector<const char*> arguments;
    Request request;
    // kScreen is expected where neither -q nor -v is given, or where they stand after "--" and so
    // are lists.
    Telling telling;
    // Empty where no file of names is given. A "-" is expected back as it was typed.
    std::string filesFrom;
    // '\0' after --files0-from; '\n' after --files-from and also where neither option is given.
    char namesEnd;
    std::vector<std::string> lists;
  };
  // The value of an option is taken before "--" gets its meaning: in "--files0", "--", "A.BBS" the
  // "--" becomes the file's name and does not end the options.
  const std::vector<RunCase> cases = {
      {{"A.BBS"}, Request::kConvert, Telling::kScreen, "", '\n', {"A.BBS"}},
      {{"-q", "A.BBS"}, Request::kConvert, Telling::kQuiet, "", '\n', {"A.BBS"}},
      {{"A.BBS", "--quiet", "--check"}, Request::kCheck, Telling::kQuiet, "", '\n', {"A.BBS"}},
      {{"-v", "A.BBS"}, Request::kConvert, Telling::kVerbose, "", '\n', {"A.BBS"}},
      {{"--verb", "A.BBS"}, Request::kConvert, Telling::kVerbose, "", '\n', {"A.BBS"}},
      // The last of -q and -v is the one that holds.
      {{"-qv"}, Request::kConvert, Telling::kVerbose, "", '\n', {}},
      {{"--verbose", "--q"}, Request::kConvert, Telling::kQuiet, "", '\n', {}},
      {{"--files-from=AREAS.TXT"}, Request::kConvert, Telling::kScreen, "AREAS.TXT", '\n', {}},
      {{"X.BBS", "--files-from=-", "-q"}, Request::kConvert, Telling::kQuiet, "-", '\n', {"X.BBS"}},
      {{"--", "-q", "--files-from=A"},
       Request::kConvert,
       Telling::kScreen,
       "",
       '\n',
       {"-q", "--files-from=A"}},
      {{"--files0-from=AREAS"}, Request::kConvert, Telling::kScreen, "AREAS", '\0', {}},
      // The file in the next argument, whatever it looks like, as getopt_long takes it.
      {{"A.BBS", "--files-from", "-q", "B.BBS"},
       Request::kConvert,
       Telling::kScreen,
       "-q",
       '\n',
       {"A.BBS", "B.BBS"}},
      {{"--files0", "--", "A.BBS"}, Request::kConvert, Telling::kScreen, "--", '\0', {"A.BBS"}},
  };
  for (const RunCase& c : cases) {
    std::string shown;
    for (const char* argument : c.arguments) {
      shown += std::string("[") + argument + "]";
    }
    SCOPED_TRACE(shown);
    std::vector<const char*> arguments = c.arguments;
    const CommandLine command = ReadCommandLine(arguments);
    EXPECT_EQ(command.request, c.request);
    EXPECT_EQ(command.telling, c.telling);
    EXPECT_EQ(command.filesFrom, c.filesFrom);
    EXPECT_EQ(command.namesEnd, c.namesEnd);
    EXPECT_EQ(std::vector<std::string>(command.lists.begin(), command.lists.end()), c.lists);
  }
}

// The option is taken as a letter, behind another letter, as the whole name and as the beginning
// "--k". After "--" the same "-k" is a list, and keepDate stays false.
TEST(CommandLineTest, TakesKeepDateInEachForm) {
  const std::vector<std::pair<std::vector<const char*>, bool>> cases = {
      {{"A.BBS"}, false},       {{"-k", "A.BBS"}, true},  {{"A.BBS", "--keep-date"}, true},
      {{"--k", "A.BBS"}, true}, {{"-qk", "A.BBS"}, true}, {{"--", "-k", "A.BBS"}, false},
  };
  for (const auto& [given, keepDate] : cases) {
    std::vector<const char*> arguments = given;
    const CommandLine command = ReadCommandLine(arguments);
    // A row here needs at least one argument, since front() of an empty vector is undefined.
    EXPECT_EQ(command.request, Request::kConvert) << given.front();
    EXPECT_EQ(command.keepDate, keepDate) << given.front();
  }
}

}  // namespace
}  // namespace descfix
