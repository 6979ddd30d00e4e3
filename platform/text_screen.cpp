#include "platform/text_screen.h"

namespace descfix::platform {

void TextScreen::Fill(std::uint16_t word) {
  cells_.fill(word);
  changedRows_.set();
}

int TextScreen::LastUsedRow() const {
  for (int row = kRows; row >= 1; --row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (CharAt(column, row) != ' ') {
        return row;
      }
    }
  }
  return 0;
}

std::bitset<TextScreen::kRows> TextScreen::TakeChangedRows() {
  const std::bitset<kRows> changed = changedRows_;
  changedRows_.reset();
  return changed;
}

constinit TextScreen theScreen;

}  // namespace descfix::platform
