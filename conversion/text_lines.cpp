// What a text file holds past its text, read on until the line model knows.
#include "conversion/text_lines.h"

#include <string_view>

namespace descfix {

bool TextFollowsTheEnd(dos::TextInput& input) {
  for (;;) {
    if (dos::EndsOf(input).TextAfterTheEnd()) {
      return true;
    }
    const std::string_view bytes = dos::BufferedInput(input).View();
    if (bytes.empty()) {
      return false;
    }
    dos::ConsumeInput(input, bytes.size());
  }
}

}  // namespace descfix
