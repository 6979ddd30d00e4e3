// The built descfix.exe as the cross-built tests find it and name it to Windows.
#pragma once

#include <windows.h>

#include <string>

namespace descfix::testing {

// A name as Windows takes it, in wide characters.
std::wstring Wide(const std::string& text);

// The built descfix.exe's path in Windows' form: a Unix path where the build ran on Linux, which
// wine shows on drive Z:.
std::wstring BuiltProgramPath();

// The characters that `count` cells of the console show from `origin` on, as a person reads them.
std::wstring ShownInTheConsole(HANDLE console, COORD origin, std::size_t count);

}  // namespace descfix::testing
