#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_name.h"
#include "platform/process.h"
#include "platform/wide_names.h"

namespace descfix::platform {
namespace {

void WriteAll(DWORD stream, std::string_view bytes) {
  const HANDLE handle = GetStdHandle(stream);
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = bytes.size() > 65536 ? 65536 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

bool HasWildcards(const std::wstring& name) {
  return name.find_first_of(L"*?") != std::wstring::npos;
}

std::wstring Upper(std::wstring text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// DOS's matching, without regard to case: `*` for any run of characters, `?` for any one.
bool Matches(const wchar_t* pattern, const wchar_t* name) {
  if (*pattern == L'\0') {
    return *name == L'\0';
  }
  if (*pattern == L'*') {
    return Matches(pattern + 1, name) || (*name != L'\0' && Matches(pattern, name + 1));
  }
  return *name != L'\0' && (*pattern == L'?' || *pattern == *name) &&
         Matches(pattern + 1, name + 1);
}

// Windows matches a pattern against a file's short name too, so that "*.BBS" finds
// "FILES.BBSOLD" by its short name "FILES~1.BBS"; only the long name may match here.
bool IsListFound(const WIN32_FIND_DATAW& found, const std::wstring& upperPattern) {
  constexpr DWORD kNotAList =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return (found.dwFileAttributes & kNotAList) == 0 &&
         Matches(upperPattern.c_str(), Upper(found.cFileName).c_str());
}

bool InNameOrder(const std::wstring& first, const std::wstring& second) {
  return CompareStringOrdinal(first.c_str(), -1, second.c_str(), -1, TRUE) == CSTR_LESS_THAN;
}

// The files that the pattern names, in name order, each with the pattern's directory in front;
// the pattern itself when it names none, for the run to report.
std::vector<std::wstring> Expanded(const std::wstring& pattern) {
  const std::size_t nameStart = pattern.find_last_of(L"/\\:") + 1;  // npos + 1 is 0
  const std::wstring directory = pattern.substr(0, nameStart);
  const std::wstring upperPattern = Upper(pattern.substr(nameStart));
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (IsListFound(found, upperPattern)) {
        names.emplace_back(found.cFileName);
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  if (names.empty()) {
    return {pattern};
  }
  std::sort(names.begin(), names.end(), InNameOrder);
  for (std::wstring& name : names) {
    name.insert(0, directory);
  }
  return names;
}

std::string Narrow(const std::wstring& name) {
  std::string narrow(name.size() * 3 + 1, '\0');
  narrow.resize(NarrowName(name.c_str(), narrow.data(), narrow.size()));
  return narrow;
}

}  // namespace

void OpenMissingStandardStreams() {
  const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (const DWORD stream : streams) {
    const HANDLE handle = GetStdHandle(stream);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      continue;
    }
    const HANDLE null =
        CreateFileW(L"NUL", stream == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null != INVALID_HANDLE_VALUE) {
      SetStdHandle(stream, null);
    }
  }
}

// The shell leaves wildcards to the program, so a list's name with `*` or `?` in it stands for
// the lists it matches. The arguments live until the process ends.
std::span<const char* const> ProgramArguments(int /*argc*/, char** /*argv*/) {
  static std::vector<std::string> arguments;
  static std::vector<const char*> pointers;
  int count = 0;
  wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int index = 1; wide != nullptr && index < count; ++index) {
    const std::wstring argument(wide[index]);
    if (HasWildcards(argument) && argument.front() != L'-') {
      for (const std::wstring& name : Expanded(argument)) {
        arguments.push_back(Narrow(name));
      }
    } else {
      arguments.push_back(Narrow(argument));
    }
  }
  LocalFree(wide);
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.c_str());
  }
  return pointers;
}

// Windows has no link owners to weigh: making a symbolic link takes a privilege of its own.
bool MayFollowLink(std::uint32_t /*linkOwner*/, std::uint32_t /*targetOwner*/) {
  return true;
}

void WriteStandardOutput(std::string_view bytes) {
  WriteAll(STD_OUTPUT_HANDLE, bytes);
}

void WriteStandardError(std::string_view bytes) {
  WriteAll(STD_ERROR_HANDLE, bytes);
}

void ExitProcess(std::uint8_t status) {
  Installed<FileSystem>().PrepareForExit();
  ::ExitProcess(status);
}

}  // namespace descfix::platform
