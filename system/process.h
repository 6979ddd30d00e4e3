// The process: its standard streams, its arguments, its rights, and its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace descfix::system {

// Opens each of standard input, output and error that the process was started without on the
// null device, so that no file the program opens can take its place and receive what is meant
// for the screen.
void OpenMissingStandardStreams();

// The arguments the program was started with, after its own name, in the form the file services
// take names in, in an order that may be changed. `argc` and `argv` are main's.
std::span<const char*> ProgramArguments(int argc, char** argv);

// Whether the process acts with the administrator's rights (root), which let it write where the
// permission bits forbid: what an account leads it to, it would write.
bool RunsAsAdministrator();

// Whether the system's programs take options of its own form, "/CHECK" on Windows, which the
// help then shows; elsewhere "/CHECK" names a file.
#if defined(_WIN32)
inline constexpr bool kHasSystemOptions = true;
#else
inline constexpr bool kHasSystemOptions = false;
#endif

// What an argument in the system's own form of an option names: on Windows "/" and letters in any
// case, "/FILES:" and a file (the file after the first ":"), or "/?", and "-?" (kNone for anything
// else); elsewhere always kNone.
enum class SystemOption {
  kNone,
  kHelp,
  kCheck,
  kVersion,
  kQuiet,
  kVerbose,
  kKeepDate,
  kFilesFrom,
  kUnknown
};
SystemOption SystemOptionName(std::string_view argument);

// A number no other process can foresee, from the system's random source: what another run made,
// in this process's id namespace or another, never predicts it.
std::uint64_t UnpredictableNumber();

// A file the process reads as any program reads its input: standard input, or whatever opens
// for reading at a name, a pipe, a device or a shell's process substitution (/dev/fd/63) too.
using Input = std::intptr_t;
Input StandardInput();
// Opens the file at `path`, following links; the system's error number, else 0 with `input` set.
int OpenInput(const char* path, Input& input);
// Up to `size` bytes of the input; 0 delivered at its end. The system's error number, else 0.
int ReadInput(Input input, void* buffer, std::size_t size, std::size_t& delivered);
// Closes an input that OpenInput opened.
void CloseInput(Input input);

// Whether standard output, or standard error, is a terminal, where someone may be watching.
bool StandardOutputIsATerminal();
bool StandardErrorIsATerminal();

// Whether standard output is a file that is kept rather than read as it comes: a regular file,
// or the null device.
bool StandardOutputIsKept();

// Write the bytes unbuffered, in full unless the stream fails: the system's error number then,
// else 0. Standard error carries only the program's own text, and WriteTextToStandardOutput is
// for the program's own text on standard output (the help): its line ends are those of the
// system's text files where it goes to a file or a pipe, CR LF on Windows. What
// WriteStandardOutput writes, a diff that patch applies, is left byte for byte.
int WriteStandardOutput(std::string_view bytes);
int WriteTextToStandardOutput(std::string_view text);
int WriteStandardError(std::string_view bytes);

// What the system's error number means, in the system's words.
std::string_view ErrorText(int error);

// Ends the process at once with the status; nothing buffered in the program is written. The
// file system leaves every file still open as it promises (FileSystem::PrepareForExit).
[[noreturn]] void ExitProcess(std::uint8_t status);

}  // namespace descfix::system
