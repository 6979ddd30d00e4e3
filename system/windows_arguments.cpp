#include "system/windows_arguments.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "system/process.h"
#include "system/wide_names.h"

namespace descfix::system {
namespace {

bool HasWildcards(const std::wstring& name) {
  return name.find_first_of(L"*?") != std::wstring::npos;
}

std::wstring Upper(std::wstring text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// `*` for any run of characters, `?` for any one; the last `*` met is moved on by one character
// when the rest does not match, which tries every run it could stand for once.
bool Matches(const wchar_t* pattern, const wchar_t* name) {
  const wchar_t* star = nullptr;
  const wchar_t* starName = nullptr;
  while (*name != L'\0') {
    if (*pattern == L'*') {
      star = pattern++;
      starName = name;
    } else if (*pattern == L'?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == L'*') {
    ++pattern;
  }
  return *pattern == L'\0';
}

// DOS's matching, without regard to case (both are in upper case): a pattern that ends in ".*"
// also matches a name without an extension, as "*.*" matches every file.
bool MatchesAsDos(const std::wstring& pattern, const std::wstring& name) {
  if (Matches(pattern.c_str(), name.c_str())) {
    return true;
  }
  const bool anyExtension =
      pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, L".*") == 0;
  return anyExtension && name.find(L'.') == std::wstring::npos &&
         Matches(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
}

// Windows matches a pattern against a file's short name too, so that "*.BBS" finds
// "FILES.BBSOLD" by its short name "FILES~1.BBS"; only the long name may match here.
bool IsListFound(const WIN32_FIND_DATAW& found, const std::wstring& upperPattern) {
  constexpr DWORD kNotAList =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return (found.dwFileAttributes & kNotAList) == 0 &&
         MatchesAsDos(upperPattern, Upper(found.cFileName));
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

std::vector<std::string> ArgumentsOf(const wchar_t* commandLine) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** const wide = CommandLineToArgvW(commandLine, &count);
  for (int index = 1; wide != nullptr && index < count; ++index) {
    const std::wstring argument(wide[index]);
    // "/?" asks for the help, and expanded it would name one-letter files in the drive's root.
    if (HasWildcards(argument) && argument.front() != L'-' &&
        SystemOptionName(Narrow(argument)) == SystemOption::kNone) {
      for (const std::wstring& name : Expanded(argument)) {
        arguments.push_back(Narrow(name));
      }
    } else {
      arguments.push_back(Narrow(argument));
    }
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace descfix::system
