#include "platform/text_file.h"

namespace descfix::platform {
namespace {

constexpr std::uint16_t kDiskFull = 101;

void FlushOutput(TextOutput& output) {
  if (PendingIoError() != 0 || output.used == 0) {
    return;
  }
  const std::size_t taken = WriteBlock(output.file, output.buffer.data(), output.used);
  // A text file has no use for a partial line on disk: a short write is a failure here.
  if (PendingIoError() == 0 && taken != output.used) {
    RecordIoError(kDiskFull);
  }
  output.used = 0;
}

}  // namespace

void OpenTextInput(TextInput& input, const char* path) {
  OpenFile(input.file, path, FileSystem::Access::kRead);
  input.next = 0;
  input.end = 0;
  input.endOfText = 0;
}

std::string_view RefilledInput(TextInput& input) {
  if (input.next == input.end && PendingIoError() == 0) {
    input.next = 0;
    input.end = ReadBlock(input.file, input.buffer.data(), kTextBufferSize);
    const std::size_t mark = std::string_view(input.buffer.data(), input.end).find(kEndOfText);
    input.endOfText = mark == std::string_view::npos ? input.end : mark;
  }
  if (PendingIoError() != 0) {
    return {};
  }
  return {input.buffer.data() + input.next, input.end - input.next};
}

void CloseTextInput(TextInput& input) {
  CloseFile(input.file);
}

void CreateTextOutput(TextOutput& output, const char* path) {
  CreateFile(output.file, path, FileSystem::Links::kRefuse);
  output.used = 0;
}

void PutOutputSlowly(TextOutput& output, std::string_view bytes) {
  while (PendingIoError() == 0 && !bytes.empty()) {
    if (output.used == kTextBufferSize) {
      FlushOutput(output);
      continue;
    }
    const std::size_t room = kTextBufferSize - output.used;
    const std::size_t taken = bytes.size() < room ? bytes.size() : room;
    std::memcpy(output.buffer.data() + output.used, bytes.data(), taken);
    output.used += taken;
    bytes.remove_prefix(taken);
  }
}

void CloseTextOutput(TextOutput& output) {
  FlushOutput(output);
  CloseFile(output.file);
}

}  // namespace descfix::platform
