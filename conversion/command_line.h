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
};

// The arguments after the program's name. Options come first, in any order: --help or -h,
// --version and --check; "--" ends them. From the first argument that is not an option on, every
// argument is a list, so that "descfix -- -x.BBS" reaches a list named -x.BBS. The first of
// --help and --version is answered whatever follows it; an unknown option is an error.
CommandLine ReadCommandLine(std::span<const char* const> arguments);

}  // namespace descfix
