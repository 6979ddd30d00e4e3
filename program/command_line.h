// The command line read into what the run is asked to do, and over which lists.
#pragma once

#include <span>
#include <string_view>

namespace descfix {

struct CommandLine {
  enum class Request { kConvert, kCheck, kHelp, kVersion, kWrongOption };
  Request request = Request::kConvert;
  // The lists, in the order given; an empty argument names none.
  std::span<const char* const> lists;
  // For kWrongOption: what is wrong, and with which option: the argument as typed for kUnknown
  // and kAmbiguous, the option's whole name for kMissingArgument and kNeedlessArgument ("--check"),
  // and the letter for kUnknownLetter.
  enum class Fault {
    kNone,
    kUnknown,
    kUnknownLetter,
    kAmbiguous,
    kMissingArgument,
    kNeedlessArgument
  };
  Fault fault = Fault::kNone;
  std::string_view wrongOption;
  // How the run tells what it does off the screen, the last of -q and -v given: -q or --quiet,
  // no screen and no alert, a line on standard error for each list not converted; -v or
  // --verbose, no screen, a line on standard error for every list.
  enum class Telling { kScreen, kQuiet, kVerbose };
  Telling telling = Telling::kScreen;
  // --files-from FILE or --files0-from FILE: the file that names more lists, "-" for standard
  // input; empty for none. Its names end at a line end, or with --files0-from at a NUL.
  std::string_view filesFrom;
  char namesEnd = '\n';
  // -k or --keep-date: a converted list gets its own modification time back.
  bool keepDate = false;
};

// The long options, by their whole names, in the order the usage names them.
inline constexpr std::string_view kLongOptions[] = {"--check",     "--quiet",      "--verbose",
                                                    "--keep-date", "--files-from", "--files0-from",
                                                    "--help",      "--version"};

// The arguments after the program's name, read as GNU getopt_long reads them: an option may stand
// anywhere before "--", in any order; a long option may be shortened to any beginning that no
// other shares ("--vers"), and one that takes a file has it after "=" or in the next argument
// ("--files-from FILE"); the letters -h, -k, -q and -v may be given together ("-qk"). Also the
// system's own form of an option, such as "/CHECK" or "/Q" on Windows. Every other argument is a
// list, "-" alone included; from "--" on every argument is a list, so that "descfix -- -x.BBS"
// reaches a list named -x.BBS. The lists keep their order. The first of --help, --version and a
// wrong option is answered whatever follows it. All of it is read before any list is touched.
CommandLine ReadCommandLine(std::span<const char*> arguments);

}  // namespace descfix
