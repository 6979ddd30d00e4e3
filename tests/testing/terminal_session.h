#pragma once

#include <string>

namespace descfix::testing {

// A detached tmux session with an 80x25 terminal, on a server of its own.
class TerminalSession {
 public:
  static bool Available();

  explicit TerminalSession(const std::string& command);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The visible screen once `text` shows on it, or after the timeout.
  std::string WaitFor(const std::string& text, double timeoutSeconds);

  // From now on every byte the terminal is sent is also appended to the file at `path`, control
  // characters such as the bell included.
  void Record(const std::string& path);

  // Types the keys, in tmux's names ("C-c" for Ctrl-C).
  void Press(const std::string& keys);

 private:
  std::string Tmux(const std::string& arguments) const;

  std::string socket_;
};

}  // namespace descfix::testing
