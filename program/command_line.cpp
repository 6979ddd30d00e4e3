// The command line: its options, in any order, before the lists it names.
#include "program/command_line.h"

#include <algorithm>

#include "support/text_utilities.h"
#include "system/process.h"

namespace descfix {
namespace {

using Request = CommandLine::Request;

bool IsOption(std::string_view argument) {
  // A lone "-" is a name, as an empty argument is none.
  return (argument.size() >= 2 && argument.front() == '-') ||
         system::SystemOptionName(argument) != system::SystemOption::kNone;
}

// Moves every option before "--", and "--" itself, in front of the lists, each group keeping its
// order; the number of arguments moved to the front.
std::size_t PutOptionsFirst(std::span<const char*> arguments) {
  std::size_t options = 0;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string_view argument = arguments[index];
    if (!IsOption(argument)) {
      continue;
    }
    std::rotate(arguments.begin() + static_cast<std::ptrdiff_t>(options),
                arguments.begin() + static_cast<std::ptrdiff_t>(index),
                arguments.begin() + static_cast<std::ptrdiff_t>(index) + 1);
    ++options;
    if (argument == "--") {
      break;
    }
  }
  return options;
}

constexpr std::string_view kFilesFrom = "--files-from=";
constexpr std::string_view kFiles0From = "--files0-from=";

// string_view::starts_with takes a part of the view with its range check, which needs the C++
// run-time library, and descfix is built to load nothing but the C library.
bool BeginsWith(std::string_view option, std::string_view start) {
  return option.size() >= start.size() && std::string_view(option.data(), start.size()) == start;
}

// The file of names that an option gives after its "=", and where its names end: at a line end,
// or at a NUL. An empty path for any other option.
struct FileOfNames {
  std::string_view path;
  char namesEnd = '\n';
};

FileOfNames FileOfNamesIn(std::string_view option) {
  if (BeginsWith(option, kFilesFrom)) {
    return {Slice(option, kFilesFrom.size()), '\n'};
  }
  if (BeginsWith(option, kFiles0From)) {
    return {Slice(option, kFiles0From.size()), '\0'};
  }
  return {};
}

bool IsQuiet(std::string_view option) {
  return option == "-q" || option == "--quiet" ||
         system::SystemOptionName(option) == system::SystemOption::kQuiet;
}

// What one option asks for; kConvert for "--" and for the options that only change how a run
// goes.
Request RequestOf(std::string_view option) {
  switch (system::SystemOptionName(option)) {
    case system::SystemOption::kHelp:
      return Request::kHelp;
    case system::SystemOption::kCheck:
      return Request::kCheck;
    case system::SystemOption::kVersion:
      return Request::kVersion;
    case system::SystemOption::kUnknown:
      return Request::kUnknownOption;
    case system::SystemOption::kQuiet:
      return Request::kConvert;
    case system::SystemOption::kNone:
      break;
  }
  if (IsQuiet(option) || !FileOfNamesIn(option).path.empty()) {
    return Request::kConvert;
  }
  if (option == "--help" || option == "-h") {
    return Request::kHelp;
  }
  if (option == "--version") {
    return Request::kVersion;
  }
  if (option == "--check") {
    return Request::kCheck;
  }
  return option == "--" ? Request::kConvert : Request::kUnknownOption;
}

}  // namespace

CommandLine ReadCommandLine(std::span<const char*> arguments) {
  const std::size_t options = PutOptionsFirst(arguments);
  CommandLine command;
  for (std::size_t index = 0; index < options; ++index) {
    const std::string_view option = arguments[index];
    command.quiet = command.quiet || IsQuiet(option);
    if (const FileOfNames names = FileOfNamesIn(option); !names.path.empty()) {
      command.filesFrom = names.path;
      command.namesEnd = names.namesEnd;
    }
    switch (const Request request = RequestOf(option)) {
      case Request::kHelp:
      case Request::kVersion:
        return {request, {}, {}, false, {}, '\n'};
      case Request::kUnknownOption:
        return {request, {}, option, false, {}, '\n'};
      case Request::kCheck:
        command.request = Request::kCheck;
        break;
      case Request::kConvert:
        break;
    }
  }
  command.lists = arguments.subspan(options);
  return command;
}

}  // namespace descfix
