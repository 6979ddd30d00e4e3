// descfix.exe beside the programs of a board: its lists held open by them, or marked hidden. Run
// from these tests, as only a Windows process can hold a file against another (under wine too,
// whose server keeps the sharing of every Windows process's open files, and no Unix process's)
// or set a file's marks as Windows keeps them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/expected_screen.h"
#include "testing/scratch_directory.h"
#include "testing/windows_program.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
using testing::BuiltProgramPath;
using testing::ExpectedScreen;
using testing::ReadBytes;
using testing::Wide;
using testing::WriteBytes;

constexpr const char* kList = " - a continuation\r\n";
constexpr const char* kConverted = "+a continuation\r\n";

struct ProgramResult {
  DWORD status = 0;
  std::string standardOutput;
  std::string standardError;
};

HANDLE InheritedFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs descfix.exe with the arguments in `directory` on the streams given; its exit status.
DWORD RunOnStreams(const std::vector<std::string>& arguments, const std::string& directory,
                   HANDLE output, HANDLE error) {
  std::wstring commandLine = L"descfix";
  for (const std::string& argument : arguments) {
    commandLine += L" \"" + Wide(argument) + L"\"";
  }
  const HANDLE input = InheritedFile("NUL", GENERIC_READ, OPEN_EXISTING);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  DWORD status = 0;
  const std::wstring program = BuiltProgramPath();
  if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     Wide(directory).c_str(), &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    ADD_FAILURE() << "cannot start descfix.exe: error " << GetLastError();
  }
  CloseHandle(input);
  return status;
}

// Runs descfix.exe with the arguments in `directory`, with nothing on standard input and both
// output streams captured in files of their own.
ProgramResult RunDescfix(const std::vector<std::string>& arguments, const std::string& directory) {
  const testing::ScratchDirectory streams;
  const HANDLE output = InheritedFile(streams.Path("out"), GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE error = InheritedFile(streams.Path("err"), GENERIC_WRITE, CREATE_ALWAYS);
  ProgramResult result;
  result.status = RunOnStreams(arguments, directory, output, error);
  CloseHandle(output);
  CloseHandle(error);
  result.standardOutput = ReadBytes(streams.Path("out"));
  result.standardError = ReadBytes(streams.Path("err"));
  return result;
}

// The file held open by this process, as another program of the board holds it, with the access
// and the sharing given, until the object goes.
class HeldFile {
 public:
  HeldFile(const std::string& path, DWORD access, DWORD sharing)
      : handle_(CreateFileW(Wide(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path << ": error " << GetLastError();
  }
  ~HeldFile() { CloseHandle(handle_); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  HANDLE handle_;
};

// The text that descfix.exe writes to a file: each line ended by CR LF.
std::string WithWindowsLineEnds(const std::string& text) {
  std::string windows;
  for (const char c : text) {
    windows += c == '\n' ? "\r\n" : std::string(1, c);
  }
  return windows;
}

std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class WindowsProgramRunTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return work_.Path(name); }

  testing::ScratchDirectory work_;
};

constexpr DWORD kNoSharing = 0;
constexpr DWORD kAllSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The board software holds a list while it writes it: the run waits a moment for it, then refuses
// it with a message of its own, not the one of another descfix run, and goes on with the next.
TEST_F(WindowsProgramRunTest, AListHeldWithoutSharingIsRefusedAsInUseByAnotherProgram) {
  for (const char* name : {"A.BBS", "B.BBS", "C.BBS"}) {
    WriteBytes(Path(name), kList);
  }
  const HeldFile held(Path("B.BBS"), GENERIC_READ, kNoSharing);
  const ProgramResult result = RunDescfix({"A.BBS", "B.BBS", "C.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 1u);
  EXPECT_EQ(result.standardOutput, "");
  const std::string converted = "  Finished: 1 line read, 1 rewritten.";
  EXPECT_EQ(
      result.standardError,
      WithWindowsLineEnds(ExpectedScreen({.list = "A.BBS", .lineCount = "1", .notice = converted}) +
                          ExpectedScreen({.message = " B.BBS is in use by another program!"}) +
                          ExpectedScreen({.list = "C.BBS", .lineCount = "1", .notice = converted}) +
                          "descfix: 2 converted, 0 left as they were, 1 refused.\n"
                          "  B.BBS is in use by another program!\n"));
  EXPECT_EQ(ReadBytes(Path("A.BBS")), kConverted);
  EXPECT_EQ(ReadBytes(Path("C.BBS")), kConverted);
  EXPECT_EQ(Entries(work_.Root()),
            (std::vector<std::string>{"A.BAK", "A.BBS", "B.BBS", "C.BAK", "C.BBS"}));
}

// The check of several lists refuses the one it cannot read, with the status of a list not
// checked, and checks those after it.
TEST_F(WindowsProgramRunTest, TheCheckRefusesAListHeldWithoutSharingAndGoesOn) {
  for (const char* name : {"A.BBS", "B.BBS", "C.BBS"}) {
    WriteBytes(Path(name), kList);
  }
  ProgramResult result;
  {
    const HeldFile held(Path("B.BBS"), GENERIC_READ, kNoSharing);
    result = RunDescfix({"/CHECK", "A.BBS", "B.BBS", "C.BBS"}, work_.Root());
  }
  EXPECT_EQ(result.status, 2u);
  const auto diff = [](const std::string& name) {
    return "--- " + name + "\t\n+++ " + name + "\t\n@@ -1 +1 @@\n-" + kList + "+" + kConverted;
  };
  EXPECT_EQ(result.standardOutput, diff("A.BBS") + diff("C.BBS"));
  const auto checked = [](const std::string& name) {
    return ExpectedScreen({.list = name,
                           .backupShown = false,
                           .lineCount = "1",
                           .notice = "  Checked: 1 line read, 1 would be rewritten."});
  };
  EXPECT_EQ(
      result.standardError,
      WithWindowsLineEnds(checked("A.BBS") +
                          ExpectedScreen({.message = " B.BBS is in use by another program!"}) +
                          checked("C.BBS") +
                          "descfix: 2 would change, 0 would not, 1 could not be checked.\n"
                          "  B.BBS is in use by another program!\n"));
  for (const char* name : {"A.BBS", "B.BBS", "C.BBS"}) {
    EXPECT_EQ(ReadBytes(Path(name)), kList) << name;
  }
  EXPECT_EQ(Entries(work_.Root()), (std::vector<std::string>{"A.BBS", "B.BBS", "C.BBS"}));
}

// A list that another program has open for writing may change under the run: it is refused before
// anything is made for it, rather than backed up and then found changed.
TEST_F(WindowsProgramRunTest, AListOpenForWritingElsewhereIsRefusedBeforeItsBackup) {
  WriteBytes(Path("FILES.BBS"), kList);
  const HeldFile held(Path("FILES.BBS"), GENERIC_WRITE, kAllSharing);
  const ProgramResult result = RunDescfix({"FILES.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 1u);
  EXPECT_EQ(
      result.standardError,
      WithWindowsLineEnds(ExpectedScreen({.message = " FILES.BBS is in use by another program!",
                                          .below = "FILES.BBS is in use by another program!"})));
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), kList);
  EXPECT_EQ(Entries(work_.Root()), std::vector<std::string>{"FILES.BBS"});
}

// Whether this Windows renames with POSIX semantics (Windows 10 1607 on; wine 8 refuses it as an
// invalid parameter): a file held open with delete sharing is then replaced.
bool RenamesOverAnOpenFile(const testing::ScratchDirectory& scratch) {
  WriteBytes(scratch.Path("new"), "new");
  WriteBytes(scratch.Path("old"), "old");
  const HeldFile held(scratch.Path("old"), GENERIC_READ, kAllSharing);
  const HANDLE file = CreateFileW(Wide(scratch.Path("new")).c_str(), DELETE, kAllSharing, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  const std::wstring target = Wide(scratch.Path("old"));
  alignas(FILE_RENAME_INFO) unsigned char storage[sizeof(FILE_RENAME_INFO) + 1024] = {};
  FILE_RENAME_INFO* const rename = reinterpret_cast<FILE_RENAME_INFO*>(storage);
  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS, in FileRenameInfoEx.
  const DWORD flags = 0x1 | 0x2;
  std::memcpy(rename, &flags, sizeof flags);
  rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, target.c_str(), rename->FileNameLength);
  const bool renamed = SetFileInformationByHandle(file, static_cast<FILE_INFO_BY_HANDLE_CLASS>(22),
                                                  rename, sizeof storage) != 0;
  CloseHandle(file);
  return renamed;
}

// A reader of the old backup that lets others delete it does not stop a new one from taking its
// name, where Windows can rename over a file that is open; elsewhere the backup fails, and the
// list is left as it was.
TEST_F(WindowsProgramRunTest, ABackupHeldOpenWithDeleteSharingIsReplaced) {
  const bool replaces = RenamesOverAnOpenFile(testing::ScratchDirectory());
  WriteBytes(Path("FILES.BBS"), kList);
  const std::string older = "an older backup\r\n";
  WriteBytes(Path("FILES.BAK"), older);
  {
    const HeldFile held(Path("FILES.BAK"), GENERIC_READ, kAllSharing);
    const ProgramResult result = RunDescfix({"FILES.BBS"}, work_.Root());
    EXPECT_EQ(result.status, replaces ? 0u : 1u) << result.standardError;
    EXPECT_EQ(result.standardError,
              WithWindowsLineEnds(
                  replaces ? ExpectedScreen({.list = "FILES.BBS",
                                             .lineCount = "1",
                                             .notice = "  Finished: 1 line read, 1 rewritten."})
                           : ExpectedScreen(
                                 {.message = " Error Making Backup!",
                                  .list = "FILES.BBS",
                                  .processing = false,
                                  .below = "FILES.BBS: Error Making Backup! (Access denied)"})));
  }
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), replaces ? kConverted : kList);
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), replaces ? kList : older);
  EXPECT_EQ(Entries(work_.Root()), (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

// A hidden or system list keeps its marks, and its backup takes them: what the board keeps out of
// a directory's listing stays out of it.
TEST_F(WindowsProgramRunTest, TheBackupOfAHiddenListIsHiddenToo) {
  const struct {
    const char* list;
    DWORD marks;
  } cases[] = {{"HIDDEN.BBS", FILE_ATTRIBUTE_HIDDEN},
               {"SYSTEM.BBS", FILE_ATTRIBUTE_SYSTEM},
               {"BOTH.BBS", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
               {"PLAIN.BBS", 0}};
  constexpr DWORD kMarks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const std::string list = Path(c.list);
    const std::string backup = list.substr(0, list.size() - 3) + "BAK";
    WriteBytes(list, kList);
    ASSERT_TRUE(
        SetFileAttributesW(Wide(list).c_str(), c.marks == 0 ? FILE_ATTRIBUTE_NORMAL : c.marks));
    const ProgramResult result = RunDescfix({c.list}, work_.Root());
    EXPECT_EQ(result.status, 0u) << result.standardError;
    EXPECT_EQ(ReadBytes(list), kConverted);
    EXPECT_EQ(ReadBytes(backup), kList);
    EXPECT_EQ(GetFileAttributesW(Wide(list).c_str()) & kMarks, c.marks);
    EXPECT_EQ(GetFileAttributesW(Wide(backup).c_str()) & kMarks, c.marks);
  }
  EXPECT_EQ(Entries(work_.Root()),
            (std::vector<std::string>{"BOTH.BAK", "BOTH.BBS", "HIDDEN.BAK", "HIDDEN.BBS",
                                      "PLAIN.BAK", "PLAIN.BBS", "SYSTEM.BAK", "SYSTEM.BBS"}));
}

// Needs standard error to be a console: run under a terminal, or it is skipped, unless
// DESCFIX_NEEDS_CONSOLE is set, as it is where the test is run under one on purpose. The quiet
// line of a list whose name is not ASCII reads in the console as the name is, whatever the
// console's code page.
TEST(WindowsConsoleTest, AQuietLineShowsANameInTheConsolesCharacters) {
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) {
    ASSERT_EQ(std::getenv("DESCFIX_NEEDS_CONSOLE"), nullptr) << "standard error is not a console";
    GTEST_SKIP() << "standard error is not a console";
  }
  const testing::ScratchDirectory work;
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleW(console, L"\r\n", 2, &written, nullptr));
  CONSOLE_SCREEN_BUFFER_INFO state{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &state));
  const COORD origin = state.dwCursorPosition;
  EXPECT_EQ(RunOnStreams({"/Q", "Caf\xC3\xA9\xE2\x82\xAC.TXT"}, work.Root(), console, console), 1u);
  const std::wstring expected = L"CAF\u00E9\u20AC.TXT Dosen't Exist! (";
  EXPECT_EQ(testing::ShownInTheConsole(console, origin, expected.size()), expected);
  EXPECT_TRUE(Entries(work.Root()).empty());
}

}  // namespace
}  // namespace descfix
