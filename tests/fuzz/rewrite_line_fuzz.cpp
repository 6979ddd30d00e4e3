// RewriteLine on any line of up to 255 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "conversion/rewrite_line.h"

namespace {

// The line begins with a blank and its first character other than a blank is a mark.
bool IsContinuation(std::string_view line) {
  const std::size_t firstOther = line.find_first_not_of(' ');
  return !line.empty() && line.front() == ' ' && firstOther != std::string_view::npos &&
         (line[firstOther] == '-' || line[firstOther] == '|');
}

void Require(bool holds) {
  if (!holds) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > descfix::Text::kCapacity) {
    return -1;
  }
  const std::string_view chars(reinterpret_cast<const char*>(data), size);
  const descfix::Text line(chars);
  const descfix::Text rewritten = descfix::RewriteLine(line);
  const std::string_view result = rewritten.View();

  Require(result.size() <= chars.size());
  if (IsContinuation(chars)) {
    Require(result.front() == '+');
    Require(chars.substr(chars.size() - (result.size() - 1)) == result.substr(1));
  } else {
    Require(result == chars);
  }
  Require(descfix::RewriteLine(rewritten) == rewritten);
  return 0;
}
