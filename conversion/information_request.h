#pragma once

#include <string_view>

namespace descfix {

// What the screen shows when no list is named, and the help's first line.
inline constexpr std::string_view kUsageLine = "Usage: DESCFIX <filename>";

// "--help" or "-h" as the first argument asks for the usage and a short description, "--version"
// for the version: both are written to standard output and answer true. Any other argument is
// the list's name (a list named --help is reached as ./--help).
bool AnswerInformationRequest(std::string_view firstArgument);

}  // namespace descfix
