#include "testing/windows_program.h"

#include "system/wide_names.h"

namespace descfix::testing {

std::wstring Wide(const std::string& text) {
  return system::WideName(text.c_str()).Get();
}

std::wstring BuiltProgramPath() {
  std::string path = DESCFIX_BINARY;
  if (!path.empty() && path.front() == '/') {
    path = "Z:" + path;
  }
  for (char& c : path) {
    c = c == '/' ? '\\' : c;
  }
  return Wide(path);
}

}  // namespace descfix::testing
