#include "conversion/convert_line.h"

#include "conversion/rewrite_line.h"
#include "conversion/text_lines.h"

namespace descfix {

bool ConvertLine(const Text& line, platform::TextOutput& output) {
  // The rule is tested once: the start it finds is where the rewrite begins.
  const std::size_t start = ContinuationStart(line);
  if (start == 0) {
    WriteTextLine(output, line);
    return false;
  }
  WriteTextLine(output, RewriteContinuation(line, start));
  return true;
}

}  // namespace descfix
