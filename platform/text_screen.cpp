/*
 * Keeps the screen's cells in memory and marks each row that is written to. Whoever draws the
 * screen takes the marks, which clears them, and so learns which rows to draw. A row is marked
 * even if its new words equal the old.
 */
#include "platform/text_screen.h"

#include <algorithm>

namespace descfix::platform {

void TextScreen::Fill(std::uint16_t word) {
  cells_.fill(word);
  changedRows_.set();
}

void TextScreen::StoreRun(std::size_t cell, const std::uint16_t* words, std::size_t count) {
  if (cell >= kCells) {
    return;
  }
  // A run that reaches past the last cell is cut there.
  const std::size_t stored = std::min(count, kCells - cell);
  std::copy_n(words, stored, cells_.begin() + static_cast<std::ptrdiff_t>(cell));
  for (std::size_t row = cell / kColumns; row <= (cell + stored - 1) / kColumns; ++row) {
    changedRows_[row] = true;
  }
}

int TextScreen::LastUsedRow() const {
  // Rows count from 1, which leaves 0 to mean that every cell is blank.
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
