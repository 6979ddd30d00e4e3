// The text utilities of the program's design, kept whole as it gives them, those that no run calls
// (LeftPart, UpperText, StripChar, CharPos) with the rest: texts cut, joined, compared and turned
// into and out of numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/text.h"

namespace descfix {

// The first `count` characters of `text`, or all of it when it is shorter.
Text LeftPart(std::uint8_t count, const Text& text);

// Only the ASCII letters a to z change; no code page takes part.
Text UpperText(const Text& text);

// Mode letter (case-insensitive): L strips the leading run of `ch`, R the trailing run, B both,
// A every occurrence. Any other mode letter returns the text unchanged.
Text StripChar(char mode, char ch, const Text& text);

// At most `count` characters of `chars` from `start` on, as a view into it; empty when `start` is
// past its end. string_view::substr throws there instead, which needs the C++ run-time library,
// and descfix is built to load nothing but the C library.
std::string_view Slice(std::string_view chars, std::size_t start,
                       std::size_t count = std::string_view::npos);

// The length of the run of `ch` that `chars` begins with.
std::size_t LeadingRunLength(char ch, std::string_view chars);

// The characters after the leading run of `ch`, as a view into `chars`: StripChar's "L" mode
// without a copy.
std::string_view StripLeading(char ch, std::string_view chars);

// Where the first `ch` at or after `from` stands in `chars`, found by memchr; `chars.size()`
// when there is none.
std::size_t Find(std::string_view chars, std::size_t from, char ch);

// Whether `chars` holds a `ch`.
bool Holds(std::string_view chars, char ch);

// Whether `chars` begins with `start`. string_view::starts_with takes a part of the view with its
// range check, which needs the C++ run-time library, and descfix is built to load nothing but the
// C library.
bool BeginsWith(std::string_view chars, std::string_view start);

// Position of the last occurrence of `ch`, 0 when it does not occur.
std::uint8_t CharPos(char ch, const Text& text);

// Decimal, with a leading "-" for negative values and no padding.
Text IntToText(std::int64_t value);

}  // namespace descfix
