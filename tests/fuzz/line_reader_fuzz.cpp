// The line model on any bytes: reading a list and writing its lines back with CR LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
  descfix::system::ScopedReplacement<descfix::system::FileSystem> scope(files);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  files.files["LIST"] = bytes;

  descfix::dos::TextInput input;
  descfix::dos::TextOutput output;
  descfix::dos::File list;
  descfix::dos::OpenFile(list, "LIST", descfix::system::FileSystem::Access::kRead);
  descfix::dos::ReopenTextInput(input, list);
  descfix::dos::CreateTextOutput(output, "COPY");
  // Each line's text and then CR LF, as the pieces come; the pieces hold no line end and no
  // end mark, and a line end comes after each line.
  struct Copied {
    descfix::dos::TextOutput& output;
    void LineText(std::string_view piece) {
      Require(!piece.empty() && piece.find_first_of("\r\x1A") == std::string::npos);
      descfix::dos::PutOutput(output, piece);
    }
    bool LineEnded(descfix::dos::LineEnd end, std::string_view bytes) {
      Require(bytes == (end == descfix::dos::LineEnd::kCrLf ? "\r\n"
                        : end == descfix::dos::LineEnd::kCr ? "\r"
                                                            : ""));
      descfix::dos::PutOutput(output, "\r\n");
      return true;
    }
    void Read(const descfix::dos::LineSplit<Copied>& /*split*/) {}
    void Taken() {}
  } copied{output};
  descfix::ReadLines(input, copied);
  descfix::dos::CloseTextInput(input);
  descfix::dos::CloseFile(list);
  descfix::dos::FinishTextOutput(output);
  descfix::dos::CloseBlockFile(descfix::dos::WrittenFile(output));
  Require(descfix::dos::TakeIoError() == 0);
  Require(files.files["COPY"] == WithCrLfLineEnds(bytes));
  return 0;
}
