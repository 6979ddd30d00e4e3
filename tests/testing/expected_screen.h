// The screen a run of descfix is expected to write to standard error off a terminal, built from
// what it shows of one list: every test that compares a screen builds it here.
#pragma once

#include <map>
#include <string>

namespace descfix::testing {

// Row 3 of every run's screen: the title at column 2.
inline const std::string kTitleRow =
    " DESCFIX - Rewrites File list to properly wrap under ProBoard(tm)";

// What one list's screen shows below the title; a row whose text is empty is left out, and so
// are the list's rows while `list` is empty. Every member has an initialiser of its own, so that
// a designated initialiser names only the rows a screen shows.
struct RunScreen {
  // Row 5: a refusal, or what ended the run, as the row shows it.
  std::string message{};
  // The list the run works on: row 6 shows its backup being made, rows 8 and 9 its processing.
  std::string list{};
  // The backup's name, where it is not the list's with "BAK" for its last three letters.
  std::string backup{};
  // The list's name as row 6 shows it, where it is cut shorter there than on row 8.
  std::string listBesideBackup{};
  // Not for a check, nor for a list that needs no change or whose backup was never begun.
  bool backupShown = true;
  // Not for a run that ended before the conversion began.
  bool processing = true;
  // The count on row 9; none before the first line is read.
  std::string lineCount{};
  // Row 11: the closing notice, or what ended the run there.
  std::string notice{};
  // Below the screen, for a single list that was refused or a run that was: the line that tells
  // it with its reason, as -q writes it, without its line end.
  std::string below{};
};

// The rows of `screen` by number, row 3 the title.
std::map<int, std::string> ExpectedRows(const RunScreen& screen);

// The plain screen: row r is line r, and the rows after the last one shown are left out; then the
// line below it, where there is one.
std::string ExpectedScreen(const RunScreen& screen);

}  // namespace descfix::testing
