// The Windows command line in UTF-8, and each wildcard matched as DOS matched it, in name order.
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
// also matches a name without an extension, as "*.*" matches every file, and one that ends in "."
// matches only a name without one, as cmd takes "*." for the files that have none.
bool MatchesAsDos(const std::wstring& pattern, const std::wstring& name) {
  const bool noExtension = name.find(L'.') == std::wstring::npos;
  if (!pattern.empty() && pattern.back() == L'.') {
    return noExtension && Matches(pattern.substr(0, pattern.size() - 1).c_str(), name.c_str());
  }
  if (Matches(pattern.c_str(), name.c_str())) {
    return true;
  }
  const bool anyExtension =
      pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, L".*") == 0;
  return anyExtension && noExtension &&
         Matches(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
}

enum class Entry { kList, kDirectory };

bool IsOfKind(DWORD attributes, Entry kind) {
  if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
    return false;
  }
  return ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == (kind == Entry::kDirectory);
}

// "." and ".." are names of no directory of their own: `*` would otherwise lead back up.
bool IsDotOrDotDot(const std::wstring& name) {
  return name == L"." || name == L"..";
}

// Windows matches a pattern against a file's short name too, so that "*.BBS" finds
// "FILES.BBSOLD" by its short name "FILES~1.BBS"; only the long name may match here.
bool IsFound(const WIN32_FIND_DATAW& found, const std::wstring& upperPart, Entry kind) {
  return IsOfKind(found.dwFileAttributes, kind) && !IsDotOrDotDot(found.cFileName) &&
         MatchesAsDos(upperPart, Upper(found.cFileName));
}

bool InNameOrder(const std::wstring& first, const std::wstring& second) {
  return CompareStringOrdinal(first.c_str(), -1, second.c_str(), -1, TRUE) == CSTR_LESS_THAN;
}

// The names of the entries of `kind` in `directory` (as it is to stand in front of them) that
// `part` matches, in name order.
std::vector<std::wstring> NamesFound(const std::wstring& directory, const std::wstring& part,
                                     Entry kind) {
  const std::wstring upperPart = Upper(part);
  const FINDEX_SEARCH_OPS search =
      kind == Entry::kDirectory ? FindExSearchLimitToDirectories : FindExSearchNameMatch;
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  // The system's own matching of a pattern that ends in "." is not cmd's everywhere (wine's finds
  // nothing): every entry is looked at then.
  const std::wstring asked = !part.empty() && part.back() == L'.' ? L"*" : part;
  const HANDLE handle =
      FindFirstFileExW((directory + asked).c_str(), FindExInfoBasic, &found, search, nullptr, 0);
  if (handle != INVALID_HANDLE_VALUE) {
    do {
      if (IsFound(found, upperPart, kind)) {
        names.emplace_back(found.cFileName);
      }
    } while (FindNextFileW(handle, &found));
    FindClose(handle);
  }
  std::sort(names.begin(), names.end(), InNameOrder);
  return names;
}

constexpr const wchar_t* kSeparators = L"/\\";

std::size_t PartEnd(const std::wstring& pattern, std::size_t start) {
  return std::min(pattern.find_first_of(kSeparators, start), pattern.size());
}

std::size_t SeparatorsEnd(const std::wstring& pattern, std::size_t start) {
  return std::min(pattern.find_first_not_of(kSeparators, start), pattern.size());
}

bool IsDrive(const std::wstring& pattern) {
  return pattern.size() >= 2 && pattern[1] == L':' &&
         ((pattern[0] >= L'A' && pattern[0] <= L'Z') || (pattern[0] >= L'a' && pattern[0] <= L'z'));
}

bool IsUnc(const std::wstring& pattern) {
  return pattern.size() >= 2 && pattern.find_first_not_of(kSeparators) >= 2;
}

// The length of what stands before the pattern's first part and is kept as typed: a drive
// ("C:") or a UNC share ("\\SERVER\SHARE", whose "\\?\" of a long name would be a wildcard),
// then the separators of the root.
std::size_t PrefixLength(const std::wstring& pattern) {
  std::size_t length = 0;
  if (IsDrive(pattern)) {
    length = 2;
  } else if (IsUnc(pattern)) {
    length = PartEnd(pattern, SeparatorsEnd(pattern, PartEnd(pattern, 2)));
  }
  return SeparatorsEnd(pattern, length);
}

// Adds to `matches`, in name order, each name that the pattern's parts from `start` on match
// below `directory`: a literal part as typed, a part with wildcards as each directory it matches
// is named, or the last part as each list. The separators after each part stay as typed.
void AddMatches(const std::wstring& pattern, std::size_t start, const std::wstring& directory,
                std::vector<std::wstring>& matches) {
  const std::size_t partEnd = PartEnd(pattern, start);
  const std::wstring part = pattern.substr(start, partEnd - start);
  if (partEnd == pattern.size()) {
    for (const std::wstring& name : NamesFound(directory, part, Entry::kList)) {
      matches.push_back(directory + (HasWildcards(part) ? name : part));
    }
    return;
  }
  const std::size_t next = SeparatorsEnd(pattern, partEnd);
  const std::wstring separators = pattern.substr(partEnd, next - partEnd);
  if (!HasWildcards(part)) {
    AddMatches(pattern, next, directory + part + separators, matches);
    return;
  }
  for (const std::wstring& name : NamesFound(directory, part, Entry::kDirectory)) {
    AddMatches(pattern, next, directory + name + separators, matches);
  }
}

// The lists that the pattern names, in name order; the pattern itself when it names none, for
// the run to report.
std::vector<std::wstring> Expanded(const std::wstring& pattern) {
  const std::size_t prefixLength = PrefixLength(pattern);
  std::vector<std::wstring> matches;
  AddMatches(pattern, prefixLength, pattern.substr(0, prefixLength), matches);
  if (matches.empty()) {
    return {pattern};
  }
  return matches;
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
