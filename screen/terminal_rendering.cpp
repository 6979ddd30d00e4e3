// The terminal rendering of the screen's rows, and its plain-text form.
#include "screen/terminal_rendering.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace descfix::screen {
namespace {

// Turns cells of a TextScreen into bytes in a buffer that the caller owns, and returns how many
// were put there. Each render function wraps the buffer in an Output, which appends every piece in
// order. Characters go through Glyph, so a control code in a cell comes out as a picture and never
// as a raw byte. The row rendering adds cursor and colour sequences around the glyphs, the plain
// text only newlines.
constexpr std::array<std::string_view, 32> kControlGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};

constexpr std::array<std::string_view, 128> kUpperGlyphs = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å", "É", "æ", "Æ",
    "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ",
    "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕",
    "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦",
    "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐",
    "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩", "≡", "±",
    "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " "};

constexpr std::uint8_t kConsoleTextColour = 0x07;

// Appends without checking for room and adds no terminating zero, so the buffer must hold the
// largest result. With colours, a cell takes at most 11 bytes of sequence and 3 of glyph, so 2000
// cells need 28000 bytes, well within kRenderedScreenSize.
class Output {
 public:
  explicit Output(char* out) : out_(out) {}
  void Put(std::string_view bytes) {
    std::memcpy(out_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  // Fills the digits from the back: 97 puts '7' in the last place, then '9' before it. Zero still
  // gives one digit; values must stay below 10000.
  void PutNumber(unsigned value) {
    char digits[4];
    std::size_t first = sizeof digits;
    do {
      digits[--first] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    Put({digits + first, sizeof digits - first});
  }
  std::size_t Size() const { return size_; }

 private:
  char* out_;
  std::size_t size_ = 0;
};

// PC colour numbers put blue in bit 0 and red in bit 2; ANSI colours the other way round.
unsigned AnsiColour(unsigned pcColour) {
  // Red, 4, becomes 1, and cyan, 3, becomes 6; green in the middle stays.
  return ((pcColour & 1) << 2) | (pcColour & 2) | ((pcColour & 4) >> 2);
}

// The console's own text colour stays the terminal's default colours.
void PutColour(Output& out, std::uint8_t attribute) {
  // The leading 0 clears the colours set before, so attribute 0x07 needs nothing more, while 0x0F
  // gives the parameters 0;97;40.
  out.Put("\x1b[0");
  if (attribute != kConsoleTextColour) {
    const unsigned foreground = attribute & 0x0F;
    const unsigned background = (attribute >> 4) & 0x07;
    const bool brightBackground = (attribute & 0x80) != 0;
    out.Put(";");
    out.PutNumber((foreground < 8 ? 30 : 90) + AnsiColour(foreground & 7));
    out.Put(";");
    out.PutNumber((brightBackground ? 100 : 40) + AnsiColour(background));
  }
  out.Put("m");
}

void PutCursorAtRow(Output& out, int row) {
  out.Put("\x1b[");
  out.PutNumber(static_cast<unsigned>(row));
  out.Put(";1H");
}

void PutRow(Output& out, const TextScreen& screen, int row, Colours colours) {
  PutCursorAtRow(out, row);
  // No attribute equals -1, so the first cell of a row sets its colour; later cells do so only on
  // a change.
  int colour = -1;
  for (int column = 1; column <= TextScreen::kColumns; ++column) {
    const std::uint8_t attribute = screen.AttributeAt(column, row);
    if (colours == Colours::kShown && attribute != colour) {
      PutColour(out, attribute);
      colour = attribute;
    }
    out.Put(Glyph(static_cast<unsigned char>(screen.CharAt(column, row))));
  }
  if (colours == Colours::kShown) {
    out.Put("\x1b[0m");
  }
}

}  // namespace

std::string_view Glyph(unsigned char code) {
  // The view returned points into this array, which must therefore outlive the call.
  static const std::array<char, 128> ascii = [] {
    std::array<char, 128> chars{};
    for (std::size_t code = 0; code < chars.size(); ++code) {
      chars[code] = static_cast<char>(code);
    }
    return chars;
  }();
  if (code < 0x20) {
    return kControlGlyphs[code];
  }
  if (code == 0x7F) {
    return "⌂";
  }
  if (code >= 0x80) {
    return kUpperGlyphs[code - 0x80];
  }
  return {&ascii[code], 1};
}

std::size_t RenderRows(const TextScreen& screen, std::bitset<TextScreen::kRows> rows, char* out,
                       Colours colours) {
  Output output(out);
  // Saves the cursor, restored after the rows. The literal is split because "\x1b7" would read the
  // 7 as a further hex digit.
  output.Put(
      "\x1b"
      "7");
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    if (rows[static_cast<std::size_t>(row - 1)]) {
      PutRow(output, screen, row, colours);
    }
  }
  output.Put(
      "\x1b"
      "8");
  return output.Size();
}

std::size_t RenderCursorAtRow(int row, char* out) {
  Output output(out);
  PutCursorAtRow(output, row);
  return output.Size();
}

std::size_t RenderPlainText(const TextScreen& screen, char* out) {
  Output output(out);
  const int lastRow = screen.LastUsedRow();
  for (int row = 1; row <= lastRow; ++row) {
    // Only the character counts, so coloured blanks are trimmed too; an empty row above the last
    // used one leaves just its newline.
    int end = TextScreen::kColumns;
    while (end > 0 && screen.CharAt(end, row) == ' ') {
      --end;
    }
    // As the terminal shows them: no character can start a line or reach a terminal as a
    // sequence when the text is shown later.
    for (int column = 1; column <= end; ++column) {
      output.Put(Glyph(static_cast<unsigned char>(screen.CharAt(column, row))));
    }
    output.Put("\n");
  }
  return output.Size();
}

}  // namespace descfix::screen
