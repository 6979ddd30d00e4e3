/*
 * Turns narrow names and the build's program path into wide strings for Windows calls, and reads
 * part of a console row back as text.
 */
#include "testing/windows_program.h"

#include <vector>

#include "system/wide_names.h"

namespace descfix::testing {

std::wstring Wide(const std::string& text) {
  return system::WideName(text.c_str()).Get();
}

std::wstring BuiltProgramPath() {
  std::string path = DESCFIX_BINARY;
  // With the loop below, /b/d.exe becomes Z:\b\d.exe.
  if (!path.empty() && path.front() == '/') {
    path = "Z:" + path;
  }
  for (char& c : path) {
    c = c == '/' ? '\\' : c;
  }
  return Wide(path);
}

std::wstring ShownInTheConsole(HANDLE console, COORD origin, std::size_t count) {
  std::vector<CHAR_INFO> cells(count);
  // The right edge is inclusive: from X 5, a count of 3 reads columns 5 to 7.
  SMALL_RECT region{origin.X, origin.Y, static_cast<SHORT>(origin.X + count - 1), origin.Y};
  if (count == 0 ||
      !ReadConsoleOutputW(console, cells.data(), {static_cast<SHORT>(count), 1}, {0, 0}, &region)) {
    return L"";
  }
  std::wstring shown;
  for (const CHAR_INFO& cell : cells) {
    shown += cell.Char.UnicodeChar;
  }
  return shown;
}

}  // namespace descfix::testing
