#pragma once

#include <string_view>

namespace descfix {

// "--help" or "-h" as the first argument asks for the usage and a short description, "--version"
// for the version: both are written to standard output and answer true. Any other argument is
// the list's name (a list named --help is reached as ./--help).
bool AnswerInformationRequest(std::string_view firstArgument);

}  // namespace descfix
