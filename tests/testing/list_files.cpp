/*
 * Makes lists for the conversion to work on, works out what should come back, and compares the
 * two. Converted cuts a list into lines and hands each to ContinuationRewritten; SameBytes and
 * CutShort then hold a file's bytes against the result. The other functions give the messages that
 * a run should show.
 */
#include "testing/list_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/text_file.h"
#include "testing/run_program.h"

namespace descfix::testing {

std::string LargeList() {
  std::string list;
  for (std::size_t line = 0; line < kLargeListLines; ++line) {
    // Both texts are 30 bytes with their line ends, which kLargeListSize relies on: 3000 lines
    // make 90000 bytes.
    list += line % 2 == 0 ? "FILE0000.ZIP  Some file here\r\n" : "     - continued description\r\n";
  }
  return list;
}

std::string VeryLargeList() {
  std::string list;
  for (int block = 0; block < 1000; ++block) {
    list += LargeList();
  }
  return list;
}

std::string LoneCrList(std::size_t lines) {
  std::string list;
  for (std::size_t line = 0; line < lines; ++line) {
    list += "A\r";
  }
  return list;
}

std::string Converted(const std::string& list) {
  // The text ends at the end-of-file mark, and only marks may follow it in a list that converts.
  const std::string text = list.substr(0, list.find(dos::kEndOfText));
  std::string converted;
  std::size_t start = 0;
  while (start < text.size()) {
    // A last line may have no line end: the conversion ends it.
    const std::size_t end = std::min(text.find('\r', start), text.size());
    converted += ContinuationRewritten(text.substr(start, end - start)) + "\r\n";
    // CR LF is skipped as one line end, a lone CR by itself: in "A\rB" the first line ends at 1
    // and the next starts at 2. After a last line without a CR, start passes the size and the loop
    // ends.
    start = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
  }
  return converted;
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) {
    return ::testing::AssertionSuccess();
  }
  std::size_t first = 0;
  // When one text is a beginning of the other, this stops at the shorter one's length, which is
  // then the byte reported.
  while (first < actual.size() && first < expected.size() && actual[first] == expected[first]) {
    ++first;
  }
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, differing from byte " << first;
}

::testing::AssertionResult CutShort(const std::string& actual, const std::string& whole) {
  if (actual.size() < whole.size()) {
    return SameBytes(actual, whole.substr(0, actual.size()));
  }
  return ::testing::AssertionFailure()
         << actual.size() << " bytes, not fewer than " << whole.size();
}

std::string Report(const std::string& code, const std::string& location) {
  return "Runtime error " + code + " at " + location + ".\r\n";
}

std::string Reason(int error) {
  // wine's words for the Windows errors that stand for these.
  if (RunsWindowsProgram()) {
    switch (error) {
      case ENOENT:
        return "File not found";
      case EACCES:
        return "Access denied";
      case ENOSPC:
        return "Disk full";
      default:
        break;
    }
  }
  return std::strerror(error);
}

std::string FailedCallLine(const std::string& file, int error) {
  return "descfix: " + file + ": " + std::strerror(error) + "\n";
}

std::string WithTheCopysNameHidden(const std::string& text) {
  const std::string lead = ".descfix-";
  const std::string tail = ".part";
  const std::size_t digits = 8;
  std::string hidden;
  std::size_t copied = 0;
  for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
    const std::size_t drawn = at + lead.size();
    // Takes exactly eight lower-case hex digits and then the tail; with a ninth digit the first
    // other character comes later, and the name stays as it is.
    if (text.size() >= drawn + digits + tail.size() &&
        text.find_first_not_of("0123456789abcdef", drawn) == drawn + digits &&
        text.compare(drawn + digits, tail.size(), tail) == 0) {
      // "FILES.BAK.descfix-1f3a9c07.part" keeps its text up to the second dash's place, gets the
      // star, and copying resumes after ".part".
      hidden.append(text, copied, drawn - copied);
      hidden += "*";
      copied = drawn + digits + tail.size();
    }
  }
  hidden.append(text, copied, std::string::npos);
  return hidden;
}

}  // namespace descfix::testing
