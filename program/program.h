// The program from its start-up to its end.
#pragma once

#include <span>

namespace descfix {

// The program from its start-up to its end, given the arguments after its name: an answer to
// --help or --version, or the run over the lists they name.
[[noreturn]] void RunProgram(std::span<const char*> arguments);

}  // namespace descfix
