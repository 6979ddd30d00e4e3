// A whole conversion of any list: line by line through ConvertLine into the output, as the run
// does, then the converted list converted once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/convert_line.h"
#include "conversion/text_lines.h"
#include "platform/io_error.h"
#include "testing/memory_file_system.h"

namespace {

using descfix::platform::FileSystem;

void Require(bool holds) {
  if (!holds) {
    std::abort();
  }
}

struct Converted {
  std::vector<std::string> lines;
  std::size_t rewrittenCount = 0;
  bool anyCut = false;
};

Converted Convert(const char* from, const char* to) {
  Converted result;
  descfix::platform::TextInput input;
  descfix::platform::TextOutput output;
  descfix::platform::OpenTextInput(input, from);
  descfix::platform::CreateTextOutput(output, to);
  while (!descfix::AtTextEnd(input)) {
    const descfix::LineRead line = descfix::ReadTextLine(input);
    result.anyCut = result.anyCut || line.cut;
    result.lines.emplace_back(line.text.View());
    result.rewrittenCount += descfix::ConvertLine(line.text, output) ? 1 : 0;
  }
  descfix::platform::CloseTextInput(input);
  descfix::platform::CloseTextOutput(output);
  Require(descfix::platform::TakeIoError() == 0);
  return result;
}

// The lines of a converted list, each ended by CR LF.
std::vector<std::string> OutputLines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = output.find("\r\n"); end != std::string::npos;
       end = output.find("\r\n", start)) {
    lines.push_back(output.substr(start, end - start));
    start = end + 2;
  }
  Require(start == output.size());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  descfix::testing::MemoryFileSystem files;
  descfix::platform::ScopedReplacement<FileSystem> scope(files);
  files.files["LIST"].assign(reinterpret_cast<const char*>(data), size);

  // A line's text holds no CR, so the output splits at CR LF into exactly the lines written.
  const Converted once = Convert("LIST", "ONCE");
  const std::vector<std::string> written = OutputLines(files.files["ONCE"]);
  Require(written.size() == once.lines.size());
  std::size_t rewrittenCount = 0;
  for (std::size_t i = 0; i < once.lines.size(); ++i) {
    const std::string& line = once.lines[i];
    const std::string& rewritten = written[i];
    Require(rewritten == line || (rewritten.front() == '+' && line.front() == ' ' &&
                                  line.ends_with(rewritten.substr(1))));
    rewrittenCount += rewritten == line ? 0 : 1;
  }
  Require(rewrittenCount == once.rewrittenCount);

  const Converted twice = Convert("ONCE", "TWICE");
  Require(twice.lines.size() == once.lines.size());
  if (!once.anyCut) {
    Require(files.files["TWICE"] == files.files["ONCE"]);
  }
  return 0;
}
