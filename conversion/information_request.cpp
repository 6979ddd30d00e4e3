/*
 * Compares one argument with the help and version options and writes constant text to standard
 * output on a match; the result tells whether it was answered.
 */
#include "conversion/information_request.h"

#include "platform/process.h"

namespace descfix {
namespace {

// Starts with a newline because the usage line goes out just before it: one blank line parts them.
constexpr std::string_view kHelpText =
    "\n"
    "Rewrites a BBS file list in place so that its description continuation lines\n"
    "wrap properly under ProBoard: a line that begins with a blank and whose first\n"
    "other character is \"-\" or \"|\" becomes \"+\" followed by the description text.\n"
    "Every other line is copied unchanged.\n"
    "\n"
    "The list is backed up first (FILES.BBS to FILES.BAK) and converted through the\n"
    "temporary file DESCFIX.$$$ in the current directory.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 converted (or no argument), 1 nothing converted, 2 to 162 a file\n"
    "operation failed (see the \"Runtime error\" report), 255 interrupted.\n"
    "See descfix(1).\n";

// DESCFIX_VERSION must expand to a string literal, which is joined to its neighbours.
constexpr std::string_view kVersion = "descfix " DESCFIX_VERSION "\n";

}  // namespace

bool AnswerInformationRequest(std::string_view firstArgument) {
  if (firstArgument == "--help" || firstArgument == "-h") {
    platform::WriteStandardOutput(kUsageLine);
    platform::WriteStandardOutput("\n");
    platform::WriteStandardOutput(kHelpText);
    return true;
  }
  if (firstArgument == "--version") {
    platform::WriteStandardOutput(kVersion);
    return true;
  }
  // Matches are exact, so --HELP or an empty argument ends here with nothing written.
  return false;
}

}  // namespace descfix
