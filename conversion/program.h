#pragma once

#include <string_view>

namespace descfix {

// The program from its start-up to its end, given the first command-line argument (empty when
// there is none): an answer to --help or --version, or the run over the list it names.
[[noreturn]] void RunProgram(std::string_view argument);

}  // namespace descfix
