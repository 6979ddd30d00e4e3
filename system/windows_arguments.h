// The arguments of a Windows command line, as UTF-8, with their wildcards expanded.
#pragma once

#include <string>
#include <vector>

namespace descfix::system {

// The arguments of a Windows command line after the program's name, as UTF-8. The shell leaves
// wildcards to the program, so a name with `*` or `?` in it that is not an option stands for the
// files it matches, as a DOS program took it: each file that is not a directory, hidden or a
// system file, in name order; a pattern that ends in ".*" also matches a name without an
// extension, and one that ends in "." only such a name, as cmd matches them. A wildcard may stand
// in a directory part too, as a Linux shell takes it
// ("C:\BBS\*\FILES.BBS"): that part matches the directories that are not hidden or system ones,
// each in name order. The literal parts stay as typed, with a drive or a UNC share in front. A
// pattern that matches nothing stays as it is, for the run to report.
std::vector<std::string> ArgumentsOf(const wchar_t* commandLine);

}  // namespace descfix::system
