// One line converted: a short line rewritten whole, a longer one streamed through the rule.
#include "conversion/convert_line.h"

#include <string_view>

#include "conversion/rewrite_line.h"
#include "conversion/streamed_rewrite.h"

namespace descfix {
namespace {

// The converted line's bytes into the output.
struct OutputSink {
  dos::TextOutput& output;
  void Put(std::string_view bytes) { dos::PutOutput(output, bytes); }
};

}  // namespace

bool ConvertLine(const LineRead& line, dos::TextInput& input, dos::TextOutput& output) {
  if (line.cut) {
    OutputSink sink{output};
    return RewriteCutLine(line, input, sink);
  }
  // The rule is tested once: the start it finds is where the rewrite begins.
  const std::size_t start = ContinuationStart(line.text);
  if (start == 0) {
    WriteTextLine(output, line.text);
    return false;
  }
  WriteTextLine(output, RewriteContinuation(line.text, start));
  return true;
}

}  // namespace descfix
