// The process on Windows: its standard streams, its arguments, its own options, its end.
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "system/process.h"
#include "system/process_end.h"
#include "system/wide_names.h"
#include "system/windows_arguments.h"

namespace descfix::system {
namespace {

// The bytes of a UTF-8 sequence that `lead` begins; 1 for a byte that begins none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) {
    return 4;
  }
  if (lead >= 0xE0) {
    return lead <= 0xEF ? 3 : 1;
  }
  return lead >= 0xC0 ? 2 : 1;
}

// How much of `bytes` ends with a whole character: a sequence cut at its end is left out.
std::size_t WholeCharacters(std::string_view bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const unsigned char byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if (byte < 0x80 || byte >= 0xC0) {
      return SequenceLength(byte) > back ? bytes.size() - back : bytes.size();
    }
  }
  return bytes.size();
}

// A console shows characters, not bytes in its code page: what is written to one goes through
// WriteConsoleW, so that every name reads right. The text comes a part at a time, a byte of a
// name's character at a time as well: the start of a character cut at the end of a part waits,
// per stream, for the rest of it.
class ConsoleWriter {
 public:
  int Write(HANDLE console, std::string_view bytes) {
    while (waiting_ != 0 && waiting_ < CutLength() && !bytes.empty()) {
      cut_[waiting_++] = bytes.front();
      bytes.remove_prefix(1);
    }
    if (waiting_ != 0) {
      if (waiting_ < CutLength()) {
        return 0;
      }
      const std::size_t whole = waiting_;
      waiting_ = 0;
      if (const int error = Put(console, {cut_, whole}); error != 0) {
        return error;
      }
    }
    while (!bytes.empty()) {
      const std::string_view part = {bytes.data(), std::min(bytes.size(), kPart)};
      const std::size_t whole = WholeCharacters(part);
      if (whole < part.size() && part.size() == bytes.size()) {
        waiting_ = part.size() - whole;
        std::memcpy(cut_, part.data() + whole, waiting_);
      }
      if (const int error = Put(console, {part.data(), whole}); error != 0) {
        return error;
      }
      bytes.remove_prefix(waiting_ != 0 ? bytes.size() : whole);
    }
    return 0;
  }

 private:
  static constexpr std::size_t kPart = 4096;

  static int Put(HANDLE console, std::string_view bytes) {
    wchar_t wide[kPart];
    const int count = bytes.empty() ? 0
                                    : MultiByteToWideChar(CP_UTF8, 0, bytes.data(),
                                                          static_cast<int>(bytes.size()), wide,
                                                          static_cast<int>(kPart));
    for (int done = 0; done < count;) {
      DWORD written = 0;
      if (!WriteConsoleW(console, wide + done, static_cast<DWORD>(count - done), &written,
                         nullptr)) {
        return static_cast<int>(GetLastError());
      }
      if (written == 0) {
        return ERROR_WRITE_FAULT;
      }
      done += static_cast<int>(written);
    }
    return 0;
  }

  std::size_t CutLength() const { return SequenceLength(static_cast<unsigned char>(cut_[0])); }

  // The start of a character cut at the end of the last part.
  char cut_[4] = {};
  std::size_t waiting_ = 0;
};

int WriteBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = bytes.size() > 65536 ? 65536 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    if (written == 0) {
      return ERROR_WRITE_FAULT;
    }
    bytes.remove_prefix(written);
  }
  return 0;
}

// A text written to a file or a pipe gets the line ends of Windows' text files: each LF that has
// no CR before it, in this write or at the end of the last one, gets one.
class TextWriter {
 public:
  int Write(HANDLE file, std::string_view text) {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::size_t line = end == std::string_view::npos ? text.size() : end;
      const bool cr = line == 0 ? lastWasCr_ : text[line - 1] == '\r';
      if (const int error = WriteBytes(file, {text.data(), line}); error != 0) {
        return error;
      }
      if (line != 0) {
        lastWasCr_ = text[line - 1] == '\r';
      }
      if (end == std::string_view::npos) {
        return 0;
      }
      if (const int error = WriteBytes(file, cr ? "\n" : "\r\n"); error != 0) {
        return error;
      }
      lastWasCr_ = false;
      text.remove_prefix(line + 1);
    }
    return 0;
  }

 private:
  bool lastWasCr_ = false;
};

enum class Content { kBytes, kText };

// The program's text goes to a console as its characters, and to a file or a pipe with Windows'
// line ends. Bytes go as they are everywhere: a list's lines in a diff are in the board's code
// page, most often the console's own.
int WriteAll(DWORD stream, std::string_view bytes, Content content) {
  const HANDLE handle = GetStdHandle(stream);
  if (content == Content::kBytes) {
    return WriteBytes(handle, bytes);
  }
  if (DWORD mode = 0; GetConsoleMode(handle, &mode)) {
    static ConsoleWriter output;
    static ConsoleWriter error;
    return (stream == STD_OUTPUT_HANDLE ? output : error).Write(handle, bytes);
  }
  static TextWriter output;
  static TextWriter error;
  return (stream == STD_OUTPUT_HANDLE ? output : error).Write(handle, bytes);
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

// The arguments live until the process ends.
std::span<const char*> ProgramArguments(int /*argc*/, char** /*argv*/) {
  static const std::vector<std::string> arguments = ArgumentsOf(GetCommandLineW());
  static std::vector<const char*> pointers = [] {
    std::vector<const char*> each;
    for (const std::string& argument : arguments) {
      each.push_back(argument.c_str());
    }
    return each;
  }();
  return pointers;
}

// An elevated token is the administrator's; without one, an administrator's account acts with a
// user's rights.
bool RunsAsAdministrator() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return false;
  }
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool elevated =
      GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
      elevation.TokenIsElevated != 0;
  CloseHandle(token);
  return elevated;
}

namespace {

bool SameLetters(std::string_view typed, std::string_view name) {
  return typed.size() == name.size() &&
         std::equal(typed.begin(), typed.end(), name.begin(), [](char a, char b) {
           return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
         });
}

bool AllLetters(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

}  // namespace

// A list whose name is "/" and letters is given after "--" or as ".\\NAME".
SystemOption SystemOptionName(std::string_view argument) {
  if (argument == "/?" || argument == "-?") {
    return SystemOption::kHelp;
  }
  if (argument.size() < 2 || argument.front() != '/') {
    return SystemOption::kNone;
  }
  const std::string_view name(argument.data() + 1,
                              std::min(argument.find(':'), argument.size()) - 1);
  if (!AllLetters(name)) {
    return SystemOption::kNone;
  }
  if (SameLetters(name, "FILES")) {
    return SystemOption::kFilesFrom;
  }
  if (name.size() + 1 != argument.size()) {
    return SystemOption::kNone;
  }
  if (SameLetters(name, "H") || SameLetters(name, "HELP")) {
    return SystemOption::kHelp;
  }
  if (SameLetters(name, "CHECK")) {
    return SystemOption::kCheck;
  }
  if (SameLetters(name, "VERSION")) {
    return SystemOption::kVersion;
  }
  if (SameLetters(name, "Q")) {
    return SystemOption::kQuiet;
  }
  if (SameLetters(name, "V")) {
    return SystemOption::kVerbose;
  }
  if (SameLetters(name, "K")) {
    return SystemOption::kKeepDate;
  }
  return SystemOption::kUnknown;
}

// rand_s draws on the system's random source, which needs no seed.
std::uint64_t UnpredictableNumber() {
  unsigned int halves[2] = {0, 0};
  if (rand_s(&halves[0]) != 0 || rand_s(&halves[1]) != 0) {
    return (std::uint64_t{GetTickCount()} << 32) ^ GetCurrentProcessId() ^
           std::uint64_t{reinterpret_cast<std::uintptr_t>(&halves)};
  }
  return (std::uint64_t{halves[0]} << 32) | halves[1];
}

Input StandardInput() {
  return reinterpret_cast<Input>(GetStdHandle(STD_INPUT_HANDLE));
}

int OpenInput(const char* path, Input& input) {
  const WideName name(path);
  if (name.Error() != 0) {
    return name.Error();
  }
  const HANDLE file =
      CreateFileW(name.Get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return static_cast<int>(GetLastError());
  }
  input = reinterpret_cast<Input>(file);
  return 0;
}

void CloseInput(Input input) {
  CloseHandle(reinterpret_cast<HANDLE>(input));
}

int ReadInput(Input input, void* buffer, std::size_t size, std::size_t& delivered) {
  DWORD got = 0;
  delivered = 0;
  const DWORD asked = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
  if (!ReadFile(reinterpret_cast<HANDLE>(input), buffer, asked, &got, nullptr)) {
    // A pipe whose writer has closed it is at its end.
    const DWORD error = GetLastError();
    return error == ERROR_BROKEN_PIPE ? 0 : static_cast<int>(error);
  }
  delivered = got;
  return 0;
}

namespace {

// A console, where Windows shows a program's streams to someone.
bool IsConsole(DWORD stream) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

}  // namespace

// A disk file, or a character device that is no console: NUL.
bool StandardOutputIsKept() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const DWORD type = GetFileType(output);
  return type == FILE_TYPE_DISK || (type == FILE_TYPE_CHAR && !IsConsole(STD_OUTPUT_HANDLE));
}

bool StandardOutputIsATerminal() {
  return IsConsole(STD_OUTPUT_HANDLE);
}

bool StandardErrorIsATerminal() {
  return IsConsole(STD_ERROR_HANDLE);
}

int WriteStandardOutput(std::string_view bytes) {
  return WriteAll(STD_OUTPUT_HANDLE, bytes, Content::kBytes);
}

int WriteTextToStandardOutput(std::string_view text) {
  return WriteAll(STD_OUTPUT_HANDLE, text, Content::kText);
}

int WriteStandardError(std::string_view bytes) {
  return WriteAll(STD_ERROR_HANDLE, bytes, Content::kText);
}

// In the system's wide characters, so that a text in any language comes out as UTF-8 whatever the
// code page.
std::string_view ErrorText(int error) {
  static char text[512];
  wchar_t wide[256];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error), 0, wide, sizeof wide / sizeof wide[0], nullptr);
  std::string_view described(text, length == 0 ? 0 : NarrowName(wide, text, sizeof text));
  // The system's text ends with a line end and, often, a full stop.
  while (!described.empty() &&
         (described.back() == '\n' || described.back() == '\r' || described.back() == '.')) {
    described.remove_suffix(1);
  }
  return described;
}

// Ends every thread at once. ExitProcess would first run the libraries' detach code while the
// thread of a console event may still be at work, and wine then kills the process, status lost.
void EndProcess(std::uint8_t status) {
  TerminateProcess(GetCurrentProcess(), status);
  ::ExitProcess(status);
}

}  // namespace descfix::system
