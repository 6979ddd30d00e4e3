#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace descfix::testing {

// Lines of 30 bytes, entries and dash continuations in turn: more than one read and one write
// buffer of the conversion, with the first read's end in the middle of a line.
inline constexpr std::size_t kLineSize = 30;
inline constexpr std::size_t kLargeListLines = 3000;
inline constexpr std::size_t kLargeListSize = kLargeListLines * kLineSize;
std::string LargeList();

// A thousand large lists, 90 MB: long enough to stop the program while it works on it.
std::string VeryLargeList();

// Entries ended by a lone CR, which the conversion ends with CR LF: the list grows by half.
std::string LoneCrList(std::size_t lines);

// The list as the conversion writes it back: every line of its text by the rule, ended by CR LF.
std::string Converted(const std::string& list);

// The line, without its line end, as the continuation-line rule leaves it: found apart from the
// program's own rule. Defined here, so that the tests of every system, the Windows build's too,
// have it.
inline std::string ContinuationRewritten(const std::string& line) {
  // The rule as sed -E 's/^ +(-+\|*|\|+) */+/' has it, written apart from the program's own:
  // the leading blanks, then either dashes and bars or bars alone, then blanks.
  std::size_t at = line.find_first_not_of(' ');
  if (at == 0 || at == std::string::npos || (line[at] != '-' && line[at] != '|')) {
    return line;
  }
  for (const char dropped : {'-', '|', ' '}) {
    at = std::min(line.find_first_not_of(dropped, at), line.size());
  }
  return "+" + line.substr(at);
}

// Compares file contents without printing megabytes when they differ.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

// True when `actual` is a proper beginning of `whole`: a file that was cut short.
::testing::AssertionResult CutShort(const std::string& actual, const std::string& whole);

// "Runtime error 005 at 0001:0010." and CR LF.
std::string Report(const std::string& code, const std::string& location);

// The system's text for the error number, as the program under test gives it: descfix.exe gives
// Windows' own for the error it meets there.
std::string Reason(int error);

// What follows the screen of a run that a failed call ended: "descfix: FILE: reason" and a line
// end, with the system's text for `error`.
std::string FailedCallLine(const std::string& file, int error);

// The text with the part of the backup in the making's name that is drawn at random shown as
// "*": "FILES.BAK.descfix-*".
std::string WithTheCopysNameHidden(const std::string& text);

}  // namespace descfix::testing
