// The help, the version and the command line's messages, as they are written out.
#include "program/information_request.h"

#include "screen/row_text.h"
#include "support/text_utilities.h"
#include "system/process.h"

namespace descfix {
namespace {

// The usage with every option, for the help and for a command line that is wrong.
constexpr std::string_view kGnuSynopsis =
    "Usage: descfix [--check] [-q | -v] [-k] [--files-from=FILE | --files0-from=FILE]\n"
    "               [--] <filename>...\n"
    "       descfix -h | --help | --version\n";

// Printed straight after the synopsis, which is why it opens with an empty line. The options
// described here are those that kLongOptions and Reader::TakeLetters accept, so a change to either
// of them needs a matching change in this text.
constexpr std::string_view kGnuHelpText =
    "\n"
    "Rewrites each BBS file list in place so that its description continuation lines\n"
    "wrap properly under ProBoard: a line that begins with a blank and whose first\n"
    "other character is \"-\" or \"|\" becomes \"+\" followed by the description text.\n"
    "Every other line is copied unchanged.\n"
    "\n"
    "Each list is backed up first (FILES.BBS to FILES.BAK) and converted through the\n"
    "temporary file DESCFIX.$$$ in the current directory, in the order given. A list\n"
    "that a conversion would not change is left alone, with its backup. A list that\n"
    "is refused is left as it is and the run goes on with the next; after two lists\n"
    "or more it says how many were converted, and why each other one was not. After\n"
    "a power cut or a kill, run it again: it finishes a list left half-written from\n"
    "its backup and the journal beside it (FILES.BBS.descfix-unfinished).\n"
    "\n"
    "      --check    change nothing: show what a conversion would change, as a\n"
    "                 unified diff on standard output that patch applies\n"
    "  -q, --quiet    no screen and no alert: a line on standard error for each list\n"
    "                 not converted, with its reason, then the count; nothing at all\n"
    "                 when no list is changed and none refused\n"
    "  -v, --verbose  no screen and no alert: a line on standard error for every\n"
    "                 list, with what was done to it, then the count\n"
    "  -k, --keep-date\n"
    "                 give each converted list its own modification time back (its\n"
    "                 backup keeps that time in any case)\n"
    "      --files-from=FILE\n"
    "                 also convert the lists named in FILE (- for standard input),\n"
    "                 a name a line, before those on the command line\n"
    "      --files0-from=FILE\n"
    "                 the same, each name ended by a NUL, as find -print0 ends\n"
    "                 them: a name may then hold a line end\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version, the copyright and the license, and exit\n"
    "      --         end the options: every argument after it is a list\n"
    "\n"
    "An option may stand anywhere before --, a long one shortened to any beginning\n"
    "that no other shares (--vers), and FILE may be the next argument instead\n"
    "(--files-from FILE).\n"
    "\n"
    "Exit status: 0 every list converted (or no list named), 1 a list not converted,\n"
    "2 to 162 a file operation failed (see the \"Runtime error\" report), 203 out of\n"
    "memory, 255 interrupted. With --check: 0 nothing would change, 1 some byte\n"
    "would, 2 a list could not be checked. A wrong option, or a FILE that cannot be\n"
    "read: 2. See descfix(1).\n";

// The help in the form Windows' own commands give it, each switch on a line of its own; the
// manual beside the program is DESCFIX.TXT.
constexpr std::string_view kWindowsSynopsis =
    "Usage: DESCFIX [/CHECK] [/Q | /V] [/K] [/FILES:file] list...\n"
    "       DESCFIX /? | /VERSION\n";

// Takes the place of the GNU text where the system has options of its own. It still names the GNU
// forms because the command line reader goes on to try them when an argument is not a system
// option. Each doubled backslash prints as one.
constexpr std::string_view kWindowsHelpText =
    "\n"
    "Rewrites each BBS file list in place so that its description continuation lines\n"
    "wrap properly under ProBoard: a line that begins with a blank and whose first\n"
    "other character is \"-\" or \"|\" becomes \"+\" followed by the description text.\n"
    "Every other line is copied unchanged. Each list is backed up first (FILES.BBS\n"
    "to FILES.BAK) and converted through DESCFIX.$$$ in the current folder.\n"
    "\n"
    "  list         a file list, such as C:\\BBS\\FILES.BBS; * and ? name every list\n"
    "               they match, in a folder part too (C:\\BBS\\*\\FILES.BBS)\n"
    "  /CHECK       change nothing: show what a conversion would change, as a\n"
    "               unified diff on standard output that patch applies\n"
    "  /Q           no screen and no alert: a line on standard error for each list\n"
    "               not converted, with its reason, then the count\n"
    "  /V           no screen and no alert: a line on standard error for every\n"
    "               list, with what was done to it, then the count\n"
    "  /K           give each converted list its own modification time back\n"
    "  /FILES:file  also convert the lists named in the file, a name a line\n"
    "               (/FILES:- reads them from standard input)\n"
    "  /VERSION     show the version, the copyright and the license\n"
    "  /?           show this help\n"
    "\n"
    "Switches may be given in either case, anywhere; a list named like one is given\n"
    "as .\\NAME. The GNU forms (--check, -q, -v, -k, --files-from=file,\n"
    "--files0-from=file, --help, --version) work as well.\n"
    "\n"
    "ERRORLEVEL: 0 every list converted (or no list named), 1 a list not converted,\n"
    "2 to 162 a file operation failed (see the \"Runtime error\" report), 203 out of\n"
    "memory, 255 interrupted. With /CHECK: 0 nothing would change, 1 some byte\n"
    "would, 2 a list could not be checked. A wrong switch, or a file of names that\n"
    "cannot be read: 2. DESCFIX.TXT, beside DESCFIX.EXE, tells more.\n";

// The choice is made at compile time, so one build shows one form throughout. The synopsis is kept
// apart from the help because a wrong option prints it alone.
constexpr std::string_view kSynopsis = system::kHasSystemOptions ? kWindowsSynopsis : kGnuSynopsis;
constexpr std::string_view kHelpText = system::kHasSystemOptions ? kWindowsHelpText : kGnuHelpText;

// As GNU programs answer --version: the name and version, then the copyright and the license as
// LICENSE has them.
constexpr std::string_view kVersion =
    "descfix " DESCFIX_VERSION
    "\n"
    "Copyright (C) 2026 the descfix authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// What the command line holds, as it was typed, shown so that no byte of it reaches the terminal as
// a control.
void WriteNameToStandardError(std::string_view name) {
  // The text may be handed over in several parts; each one goes on to standard error as it comes,
  // so no buffer for the whole name is needed here.
  screen::PutTextOffTheScreen(name,
                              [](std::string_view part) { system::WriteStandardError(part); });
}

}  // namespace

// Goes to standard output because the help was asked for; the same synopsis goes to standard error
// after a wrong option. Ending the run is left to the caller.
void WriteHelp() {
  system::WriteTextToStandardOutput(kSynopsis);
  system::WriteTextToStandardOutput(kHelpText);
}

void WriteVersion() {
  system::WriteTextToStandardOutput(kVersion);
}

// Only reports the failure: the caller then ends the run with the status of a wrong command line.
// The error is the system's number as ListNames::ReadFrom returned it, and ErrorText turns it into
// the reason.
void WriteUnreadableNames(std::string_view path, int error) {
  system::WriteStandardError("descfix: ");
  // A path of "-" was read as standard input and not as a file, so the message says so. The path
  // was typed by the user and goes through the filtered writer, unlike the fixed words around it.
  WriteNameToStandardError(path == "-" ? std::string_view("standard input") : path);
  system::WriteStandardError(": ");
  system::WriteStandardError(system::ErrorText(error));
  system::WriteStandardError("\n");
}

// What `option` holds depends on the fault, as Reader set it: a single letter, the typed beginning
// of a name, an option's name or the whole argument. Each case below words its message for that
// form.
void WriteWrongOption(CommandLine::Fault fault, std::string_view option) {
  // The quotes are the program's own and are written directly; only the name between them passes
  // through the filter for control bytes.
  const auto quoted = [](std::string_view name) {
    system::WriteStandardError("'");
    WriteNameToStandardError(name);
    system::WriteStandardError("'");
  };
  system::WriteStandardError("descfix: ");
  switch (fault) {
    case CommandLine::Fault::kUnknownLetter:
      // Only the letter is named, not the argument it stood in: "-qx" gives "invalid option --
      // 'x'".
      system::WriteStandardError("invalid option -- ");
      quoted(option);
      break;
    case CommandLine::Fault::kAmbiguous:
      system::WriteStandardError("option ");
      quoted(option);
      system::WriteStandardError(" is ambiguous; possibilities:");
      // Repeats the prefix test by which the reader counted its matches, so the names listed are
      // the ones that made the option ambiguous: "--ver" gives '--verbose' and '--version'. This
      // works because the reader passes the typed part without any "=value", which no name would
      // begin with.
      for (const std::string_view name : kLongOptions) {
        if (BeginsWith(name, option)) {
          system::WriteStandardError(" ");
          quoted(name);
        }
      }
      break;
    // A shortened long option is shown by its full name, so "--files0=" is reported as
    // '--files0-from'. The system's own form is shown as typed, up to its colon.
    case CommandLine::Fault::kMissingArgument:
      system::WriteStandardError("option ");
      quoted(option);
      system::WriteStandardError(" requires an argument");
      break;
    // The name is again the full one and the value is left out: "--qui=1" gives "option '--quiet'
    // doesn't allow an argument".
    case CommandLine::Fault::kNeedlessArgument:
      system::WriteStandardError("option ");
      quoted(option);
      system::WriteStandardError(" doesn't allow an argument");
      break;
    // The argument is shown whole, with any "=value" it had. The reader sets a fault with every
    // wrong option, so kNone is here only to let the switch cover the whole enumeration.
    case CommandLine::Fault::kUnknown:
    case CommandLine::Fault::kNone:
      system::WriteStandardError("unrecognized option ");
      quoted(option);
      break;
  }
  // Each case above leaves its line open, and it is ended here once for all of them. The synopsis
  // follows without the long help, which keeps the error line in view.
  system::WriteStandardError("\n");
  system::WriteStandardError(kSynopsis);
}

}  // namespace descfix
