/*
 * One pass over the leading options settles the request, and `first` stops where the lists begin.
 * The result only refers to the caller's arguments, which must outlive it.
 */
#include "conversion/command_line.h"

#include "system/process.h"

namespace descfix {

CommandLine ReadCommandLine(std::span<const char* const> arguments) {
  CommandLine command;
  std::size_t first = 0;
  for (; first < arguments.size(); ++first) {
    const std::string_view argument = arguments[first];
    if (system::IsSystemHelpSwitch(argument)) {
      return {CommandLine::Request::kHelp, {}, {}};
    }
    if (argument == "--") {
      ++first;
      break;
    }
    // A lone "-" is a name, as an empty argument is none.
    if (argument.size() < 2 || argument.front() != '-') {
      break;
    }
    if (argument == "--help" || argument == "-h") {
      return {CommandLine::Request::kHelp, {}, {}};
    }
    if (argument == "--version") {
      return {CommandLine::Request::kVersion, {}, {}};
    }
    if (argument != "--check") {
      return {CommandLine::Request::kUnknownOption, {}, argument};
    }
    // The scan goes on, so a later --help or unknown option still replaces the check.
    command.request = CommandLine::Request::kCheck;
  }
  // `first` may equal the size, which gives an empty span.
  command.lists = arguments.subspan(first);
  return command;
}

}  // namespace descfix
