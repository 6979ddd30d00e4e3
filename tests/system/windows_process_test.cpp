#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "system/process.h"
#include "system/wide_names.h"
#include "testing/scratch_directory.h"
#include "testing/windows_program.h"

namespace descfix::system {
namespace {

// Needs standard error to be a console: run under a terminal, or it is skipped, unless
// DESCFIX_NEEDS_CONSOLE is set, as it is where the test is run under one on purpose. A line goes
// to the console as characters, even one whose character comes a byte at a time, as a name off
// the screen does; not as bytes that the console's code page would show as others.
TEST(WindowsConsoleTest, WritesALineInTheConsolesOwnCharacters) {
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) {
    ASSERT_EQ(std::getenv("DESCFIX_NEEDS_CONSOLE"), nullptr) << "standard error is not a console";
    GTEST_SKIP() << "standard error is not a console";
  }
  ASSERT_EQ(WriteStandardError("\r\n"), 0);
  CONSOLE_SCREEN_BUFFER_INFO state{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &state));
  const COORD origin = state.dwCursorPosition;
  for (const char* part : {"CAF\xC3", "\xA9", ".BBS \xE2\x82", "\xAC", "!"}) {
    ASSERT_EQ(WriteStandardError(part), 0);
  }
  const std::wstring expected = L"CAF\u00E9.BBS \u20AC!";
  EXPECT_EQ(testing::ShownInTheConsole(console, origin, expected.size()), expected);
  ASSERT_EQ(WriteStandardError("\r\n"), 0);
}

// To a file or a pipe, the program's own text gets Windows' line ends: a LF has a CR put before
// it unless one is there already, in the same write or at the end of the one before; a diff on
// standard output goes byte for byte.
TEST(WindowsTextTest, TheProgramsOwnTextEndsItsLinesWithCrLfToAFile) {
  const testing::ScratchDirectory scratch;
  const std::string path = scratch.Path("stream");
  const WideName name(path.c_str());
  for (const DWORD stream : {STD_ERROR_HANDLE, STD_OUTPUT_HANDLE}) {
    SCOPED_TRACE(stream == STD_ERROR_HANDLE ? "standard error" : "standard output");
    const HANDLE saved = GetStdHandle(stream);
    const HANDLE file = CreateFileW(name.Get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetStdHandle(stream, file));
    const auto write = stream == STD_ERROR_HANDLE ? WriteStandardError : WriteTextToStandardOutput;
    for (const char* part : {"\n\nA line\n", "Report\r", "\nCut", " in two\r\n", "\n", "end"}) {
      EXPECT_EQ(write(part), 0);
    }
    if (stream == STD_OUTPUT_HANDLE) {
      EXPECT_EQ(WriteStandardOutput("--- A.BBS\t\n- x\r\n"), 0);
    }
    SetStdHandle(stream, saved);
    CloseHandle(file);
    EXPECT_EQ(testing::ReadBytes(path),
              std::string("\r\n\r\nA line\r\nReport\r\nCut in two\r\n\r\nend") +
                  (stream == STD_OUTPUT_HANDLE ? "--- A.BBS\t\n- x\r\n" : ""));
  }
}

}  // namespace
}  // namespace descfix::system
