// The command line: its options, in any order and as getopt_long reads them, before the lists it
// names.
#include "program/command_line.h"

#include <algorithm>

#include "support/text_utilities.h"
#include "system/process.h"

namespace descfix {
namespace {

using Request = CommandLine::Request;
using Fault = CommandLine::Fault;
using Telling = CommandLine::Telling;

// The command line as it is read: the options taken so far, and the lists moved to the front of
// the arguments in their order.
class Reader {
 public:
  explicit Reader(std::span<const char*> arguments) : arguments_(arguments) {}

  CommandLine Read() {
    // The lists are packed into the front of the same array that is being read. Each store follows
    // at least one read, so lists_ never passes next_ and no unread argument is overwritten: "-q A
    // -k B" leaves A and B in places 0 and 1, with lists_ at 2.
    for (next_ = 0; next_ < arguments_.size() && !Answered();) {
      const std::string_view argument = arguments_[next_++];
      if (argument == "--") {
        while (next_ < arguments_.size()) {
          arguments_[lists_++] = arguments_[next_++];
        }
      } else if (const system::SystemOption option = system::SystemOptionName(argument);
                 option != system::SystemOption::kNone) {
        TakeSystemOption(option, argument);
      } else if (BeginsWith(argument, "--")) {
        TakeLongOption(argument);
      } else if (argument.size() >= 2 && argument.front() == '-') {
        TakeLetters(argument);
      } else {
        // A lone "-" is a name, as an empty argument is none.
        arguments_[lists_++] = argument.data();
      }
    }
    // The answer starts from a fresh CommandLine, so options and lists read before it, such as the
    // -q in "-q --help", do not reach the caller.
    if (Answered()) {
      CommandLine answer;
      answer.request = command_.request;
      answer.fault = command_.fault;
      answer.wrongOption = command_.wrongOption;
      return answer;
    }
    command_.lists = arguments_.first(lists_);
    return command_;
  }

 private:
  // These requests stop the reading. kCheck is not among them, so a --help or a wrong option after
  // --check still replaces it.
  bool Answered() const {
    return command_.request == Request::kHelp || command_.request == Request::kVersion ||
           command_.request == Request::kWrongOption;
  }

  void Wrong(Fault fault, std::string_view option) {
    command_.request = Request::kWrongOption;
    command_.fault = fault;
    command_.wrongOption = option;
  }

  void Ask(Request request) { command_.request = request; }

  void TakeSystemOption(system::SystemOption option, std::string_view argument) {
    switch (option) {
      case system::SystemOption::kHelp:
        return Ask(Request::kHelp);
      case system::SystemOption::kCheck:
        return Ask(Request::kCheck);
      case system::SystemOption::kVersion:
        return Ask(Request::kVersion);
      case system::SystemOption::kQuiet:
        command_.telling = Telling::kQuiet;
        return;
      case system::SystemOption::kVerbose:
        command_.telling = Telling::kVerbose;
        return;
      case system::SystemOption::kFilesFrom: {
        // "/FILES:FILE"; "/FILES" alone lacks its file.
        const std::size_t colon = std::min(argument.find(':'), argument.size());
        // Without a colon, find gives npos, and npos + 1 would wrap to 0 and make the argument its
        // own file name. With the cap, "/FILES" has colon at 6 and the second slice starts past
        // its end.
        return TakeFilesFrom(Slice(argument, 0, colon), Slice(argument, colon + 1), '\n');
      }
      case system::SystemOption::kKeepDate:
        command_.keepDate = true;
        return;
      case system::SystemOption::kUnknown:
      case system::SystemOption::kNone:
        return Wrong(Fault::kUnknown, argument);
    }
  }

  // The long option that the argument names before any "=", whole or by a beginning that no
  // other shares.
  void TakeLongOption(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    const std::string_view typed = Slice(argument, 0, equals);
    std::string_view found;
    int matches = 0;
    for (const std::string_view name : kLongOptions) {
      // An exact name settles the search at once, whatever number of longer names it also begins.
      if (name == typed) {
        found = name;
        matches = 1;
        break;
      }
      if (BeginsWith(name, typed)) {
        found = name;
        ++matches;
      }
    }
    // In "--=x" the typed part is the bare "--", which begins every long name; it is reported as
    // unknown rather than as ambiguous.
    if (matches == 0 || typed.size() == 2) {
      return Wrong(Fault::kUnknown, argument);
    }
    if (matches > 1) {
      return Wrong(Fault::kAmbiguous, typed);
    }
    const bool takesAFile = found == "--files-from" || found == "--files0-from";
    if (!takesAFile) {
      if (equals != std::string_view::npos) {
        return Wrong(Fault::kNeedlessArgument, found);
      }
      return TakeNamed(found);
    }
    // "--files-from=" leaves the file empty even when another argument follows. Without "=", the
    // next argument is taken whatever it looks like, so "--files-from -q" reads names from a file
    // called -q.
    std::string_view file;
    if (equals != std::string_view::npos) {
      file = Slice(argument, equals + 1);
    } else if (next_ < arguments_.size()) {
      file = arguments_[next_++];
    }
    TakeFilesFrom(found, file, found == "--files0-from" ? '\0' : '\n');
  }

  // An empty name names no file.
  void TakeFilesFrom(std::string_view option, std::string_view file, char namesEnd) {
    if (file.empty()) {
      return Wrong(Fault::kMissingArgument, option);
    }
    // The file and its terminator are replaced together, so when several such options are given
    // the last one decides both.
    command_.filesFrom = file;
    command_.namesEnd = namesEnd;
  }

  // Expects a whole name from kLongOptions other than the two that take a file. The last branch
  // therefore means --version, and a name added to that table needs a branch of its own here.
  void TakeNamed(std::string_view name) {
    if (name == "--check") {
      Ask(Request::kCheck);
    } else if (name == "--quiet") {
      command_.telling = Telling::kQuiet;
    } else if (name == "--verbose") {
      command_.telling = Telling::kVerbose;
    } else if (name == "--keep-date") {
      command_.keepDate = true;
    } else if (name == "--help") {
      Ask(Request::kHelp);
    } else {
      Ask(Request::kVersion);
    }
  }

  // "-q", "-v", "-k", "-h", or several of them in one argument ("-qk").
  void TakeLetters(std::string_view argument) {
    // Starts after the dash and stops at the first answer: "-hx" asks for help and never reaches
    // the x, while "-xh" is a wrong option.
    for (std::size_t index = 1; index < argument.size() && !Answered(); ++index) {
      switch (argument[index]) {
        case 'h':
          Ask(Request::kHelp);
          break;
        case 'q':
          command_.telling = Telling::kQuiet;
          break;
        case 'v':
          command_.telling = Telling::kVerbose;
          break;
        case 'k':
          command_.keepDate = true;
          break;
        default:
          Wrong(Fault::kUnknownLetter, Slice(argument, index, 1));
          break;
      }
    }
  }

  std::span<const char*> arguments_;
  std::size_t next_ = 0;
  std::size_t lists_ = 0;
  CommandLine command_;
};

}  // namespace

// Reorders the caller's array, and the result's lists are a span over its front, so the array and
// its strings must outlive the result.
CommandLine ReadCommandLine(std::span<const char*> arguments) {
  return Reader(arguments).Read();
}

}  // namespace descfix
