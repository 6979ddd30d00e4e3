// A whole conversion of any list: through ConvertedLines into the output, as the run does, then the
// converted list converted once more.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/convert_line.h"
#include "conversion/text_lines.h"
#include "dos/io_error.h"
#include "testing/memory_file_system.h"

namespace {

using descfix::system::FileSystem;

void Require(bool holds) {
  if (!holds) {
    std::abort();
  }
}

// The list's lines as the line model splits its bytes: up to the first 1Ah, each ended by a CR
// or a CR LF, a last one without a line end included.
std::vector<std::string> ListLines(const std::string& bytes) {
  const std::string data = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    const std::size_t end = std::min(data.find('\r', start), data.size());
    lines.push_back(data.substr(start, end - start));
    start = end + 1;
    if (end < data.size() && start < data.size() && data[start] == '\n') {
      ++start;
    }
  }
  return lines;
}

// The number of lines rewritten.
std::size_t Convert(const char* from, const char* to) {
  std::size_t rewrittenCount = 0;
  descfix::dos::TextInput input;
  descfix::dos::TextOutput output;
  descfix::dos::File list;
  descfix::dos::OpenFile(list, from, descfix::system::FileSystem::Access::kRead);
  descfix::dos::ReopenTextInput(input, list);
  descfix::dos::CreateTextOutput(output, to);
  struct Converted : descfix::ConvertedLines {
    using ConvertedLines::ConvertedLines;
    void Read(const descfix::dos::LineSplit<Converted>& /*split*/) {}
  } lines(output, {});
  descfix::ReadLines(input, lines);
  rewrittenCount = lines.Rewritten();
  descfix::dos::CloseTextInput(input);
  descfix::dos::CloseFile(list);
  descfix::dos::FinishTextOutput(output);
  descfix::dos::CloseBlockFile(descfix::dos::WrittenFile(output));
  Require(descfix::dos::TakeIoError() == 0);
  return rewrittenCount;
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
  descfix::system::ScopedReplacement<FileSystem> scope(files);
  files.files["LIST"].assign(reinterpret_cast<const char*>(data), size);

  // A line's text holds no CR, so the output splits at CR LF into exactly the lines written,
  // one for each line of the list, whatever its length.
  const std::size_t rewrittenOnce = Convert("LIST", "ONCE");
  const std::vector<std::string> lines = ListLines(files.files["LIST"]);
  const std::vector<std::string> written = OutputLines(files.files["ONCE"]);
  Require(written.size() == lines.size());
  std::size_t rewrittenCount = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string& rewritten = written[i];
    Require(rewritten == line || (rewritten.front() == '+' && line.front() == ' ' &&
                                  line.ends_with(rewritten.substr(1))));
    rewrittenCount += rewritten == line ? 0 : 1;
  }
  Require(rewrittenCount == rewrittenOnce);

  Convert("ONCE", "TWICE");
  Require(files.files["TWICE"] == files.files["ONCE"]);
  return 0;
}
