// The answers to --help and --version, and the messages of a wrong command line.
#pragma once

#include <string_view>

#include "program/command_line.h"

namespace descfix {

// The usage and a short description, on standard output.
void WriteHelp();

// "descfix" and the version, then the copyright and the license, on standard output.
void WriteVersion();

// "descfix: FILE: reason" on standard error, for a file of names that cannot be read.
void WriteUnreadableNames(std::string_view path, int error);

// One line that names the option and what is wrong with it, in getopt_long's words, then the
// usage, on standard error.
void WriteWrongOption(CommandLine::Fault fault, std::string_view option);

}  // namespace descfix
