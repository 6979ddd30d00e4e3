// A whole conversion of any list: line by line through RewriteLine into the output, as the run
// does, then the converted list converted once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/rewrite_line.h"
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
  std::vector<std::string> rewritten;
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
    const descfix::Text rewritten = descfix::RewriteLine(line.text);
    result.anyCut = result.anyCut || line.cut;
    result.lines.emplace_back(line.text.View());
    result.rewritten.emplace_back(rewritten.View());
    descfix::WriteTextLine(output, rewritten);
  }
  descfix::platform::CloseTextInput(input);
  descfix::platform::CloseTextOutput(output);
  Require(descfix::platform::TakeIoError() == 0);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  descfix::testing::MemoryFileSystem files;
  descfix::platform::ScopedReplacement<FileSystem> scope(files);
  files.files["LIST"].assign(reinterpret_cast<const char*>(data), size);

  const Converted once = Convert("LIST", "ONCE");
  std::string expected;
  for (std::size_t i = 0; i < once.lines.size(); ++i) {
    const std::string& line = once.lines[i];
    const std::string& rewritten = once.rewritten[i];
    Require(rewritten == line || (rewritten.front() == '+' && line.front() == ' ' &&
                                  line.ends_with(rewritten.substr(1))));
    expected += rewritten + "\r\n";
  }
  Require(files.files["ONCE"] == expected);

  const Converted twice = Convert("ONCE", "TWICE");
  Require(twice.lines.size() == once.lines.size());
  if (!once.anyCut) {
    Require(files.files["TWICE"] == files.files["ONCE"]);
  }
  return 0;
}
