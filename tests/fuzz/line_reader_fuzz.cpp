// The line model on any bytes: reading a list and writing its lines back with CR LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "conversion/text_lines.h"
#include "dos/io_error.h"
#include "testing/memory_file_system.h"

namespace {

void Require(bool holds) {
  if (!holds) {
    std::abort();
  }
}

// The bytes up to the first 1Ah with every line end, a CR or a CR LF, made a CR LF, and the last
// line ended too.
std::string WithCrLfLineEnds(const std::string& bytes) {
  const std::string data = bytes.substr(0, bytes.find('\x1A'));
  std::string lines;
  bool lineOpen = false;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '\r') {
      lines += data[i];
      lineOpen = true;
      continue;
    }
    lines += "\r\n";
    lineOpen = false;
    if (i + 1 < data.size() && data[i + 1] == '\n') {
      ++i;
    }
  }
  if (lineOpen) {
    lines += "\r\n";
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  descfix::testing::MemoryFileSystem files;
  descfix::platform::ScopedReplacement<descfix::platform::FileSystem> scope(files);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  files.files["LIST"] = bytes;

  descfix::platform::TextInput input;
  descfix::platform::TextOutput output;
  descfix::platform::OpenTextInput(input, "LIST");
  descfix::platform::CreateTextOutput(output, "COPY");
  while (!descfix::AtTextEnd(input)) {
    const descfix::LineRead line = descfix::ReadTextLine(input);
    Require(line.text.View().find_first_of("\r\x1A") == std::string::npos);
    descfix::platform::PutOutput(output, line.text.View());
    if (line.cut) {
      Require(line.text.Length() == descfix::Text::kCapacity);
      descfix::ReadRestOfLine(input, [&](std::string_view piece) {
        Require(piece.find_first_of("\r\x1A") == std::string::npos);
        descfix::platform::PutOutput(output, piece);
      });
    }
    descfix::platform::PutOutput(output, "\r\n");
  }
  descfix::platform::CloseTextInput(input);
  descfix::platform::CloseTextOutput(output);
  Require(descfix::platform::TakeIoError() == 0);
  Require(files.files["COPY"] == WithCrLfLineEnds(bytes));
  return 0;
}
