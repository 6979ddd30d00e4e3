// The emulated 80x25 text-mode video memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace descfix::screen {

// The emulated text-mode video memory: 80 columns by 25 rows, one 16-bit word a cell with the
// character in the low byte and its attribute in the high byte.
class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr std::size_t kCells = kColumns * kRows;
  // A blank in the console's text colour, light grey on black.
  static constexpr std::uint16_t kBlankCell = 0x0720;

  constexpr TextScreen() { cells_.fill(kBlankCell); }

  void Fill(std::uint16_t word) { cells_.fill(word); }
  void Store(std::size_t cell, std::uint16_t word) { cells_[cell] = word; }
  // The cells as video memory, row by row.
  std::span<std::uint16_t> Words() { return cells_; }

  std::uint16_t Cell(int column, int row) const { return cells_[Index(column, row)]; }
  char CharAt(int column, int row) const { return static_cast<char>(Cell(column, row) & 0xFF); }
  std::uint8_t AttributeAt(int column, int row) const {
    return static_cast<std::uint8_t>(Cell(column, row) >> 8);
  }

  // Rows counted from 1; 0 when every cell is a blank character.
  int LastUsedRow() const;
  bool RowEquals(const TextScreen& other, int row) const;

 private:
  static std::size_t Index(int column, int row) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }

  std::array<std::uint16_t, kCells> cells_;
};

// The one screen of the machine, set up before anything runs.
extern constinit TextScreen theScreen;
inline TextScreen& Screen() {
  return theScreen;
}

}  // namespace descfix::screen
