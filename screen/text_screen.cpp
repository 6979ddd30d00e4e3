// The text screen's last used row, and its rows compared with another screen's.
#include "screen/text_screen.h"

#include <algorithm>

namespace descfix::screen {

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

bool TextScreen::RowEquals(const TextScreen& other, int row) const {
  const std::size_t first = Index(1, row);
  return std::equal(cells_.begin() + first, cells_.begin() + first + kColumns,
                    other.cells_.begin() + first);
}

constinit TextScreen theScreen;

}  // namespace descfix::screen
