// The command line read into what the run is asked to do, and over which lists.
#pragma once

#include <span>
#include <string_view>

namespace descfix {

struct CommandLine {
  enum class Request { kConvert, kCheck, kHelp, kVersion, kUnknownOption };
  Request request = Request::kConvert;
  // The lists, in the order given; an empty argument names none.
  std::span<const char* const> lists;
  // For kUnknownOption: the option that is not one.
  std::string_view unknownOption;
  // -q or --quiet: no screen and no alert; a line on standard error for each list not converted.
  bool quiet = false;
  // --files-from=FILE or --files0-from=FILE: the file that names more lists, "-" for standard
  // input; empty for none. Its names end at a line end, or with --files0-from at a NUL.
  std::string_view filesFrom;
  char namesEnd = '\n';
};

// The arguments after the program's name, read as GNU getopt reads them: an option may stand
// anywhere before "--", in any order (--help or -h, --version, --check, -q or --quiet,
// --files-from=FILE, --files0-from=FILE, and the system's own form of an option, such as "/CHECK"
// or "/Q" on Windows), and every other argument is a list, "-" alone included; from "--" on every
// argument is a list, so that "descfix -- -x.BBS" reaches a list named -x.BBS. The arguments are
// put in order as getopt does, the options first. The first of
// --help and --version is answered whatever follows it; an unknown option is an error. All of it
// is read before any list is touched.
CommandLine ReadCommandLine(std::span<const char*> arguments);

}  // namespace descfix
