// RewriteLine on any line, handed over in two pieces cut where its first byte says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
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

// The line through the rule, cut after `cut` bytes.
std::string Rewritten(std::string_view line, std::size_t cut, bool& rewritten) {
  struct Gathered {
    std::string text;
    void Put(std::string_view bytes) { text += bytes; }
  } sink;
  descfix::RewriteLine rule(sink);
  rule.Take(line.substr(0, cut));
  rule.Take(line.substr(cut));
  rewritten = rule.Finish();
  return sink.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return -1;
  }
  const std::size_t cut = data[0] % size;
  const std::string_view chars(reinterpret_cast<const char*>(data) + 1, size - 1);
  bool rewritten = false;
  const std::string result = Rewritten(chars, std::min(cut, chars.size()), rewritten);
  Require(result.size() <= chars.size());
  Require(rewritten == IsContinuation(chars));
  if (rewritten) {
    Require(result.front() == '+');
    Require(chars.substr(chars.size() - (result.size() - 1)) == result.substr(1));
  } else {
    Require(result == chars);
  }
  bool again = true;
  Require(Rewritten(result, 0, again) == result && !again);
  return 0;
}
