/*
 * Drives a program in a terminal by running tmux commands through the shell. The constructor
 * starts the session, and the other methods reach it through the same socket name until the
 * destructor kills the server. Failures are not reported: tmux's errors are discarded, so a
 * session that did not start shows up as empty screens.
 */
#include "testing/terminal_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace descfix::testing {
namespace {

// A single quote cannot be escaped inside single quotes, so each one closes the string, adds \'
// and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) {
    quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  }
  return quoted + "'";
}

int sessions = 0;

}  // namespace

bool TerminalSession::Available() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// A server of its own for each session: one that is still shutting down after the last session
// of this process must not take the next one's command.
TerminalSession::TerminalSession(const std::string& command)
    : socket_("descfix-test-" + std::to_string(getpid()) + "-" + std::to_string(sessions++)) {
  Tmux("-f /dev/null new-session -d -x 80 -y 25 -s run " + Quoted(command));
}

TerminalSession::~TerminalSession() {
  Tmux("kill-server");
}

std::string TerminalSession::WaitFor(const std::string& text, double timeoutSeconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  std::string screen;
  // The screen is captured at least once, even with a timeout of zero. After a timeout the last
  // capture is returned, so callers must still look for the text.
  do {
    screen = Tmux("capture-pane -p -t run");
    if (screen.find(text) != std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return screen;
}

void TerminalSession::Record(const std::string& path) {
  // Two shells read this: the inner quotes protect the path in the one tmux starts, the outer ones
  // the whole command in popen's.
  Tmux("pipe-pane -o -t run " + Quoted("cat >> " + Quoted(path)));
}

void TerminalSession::Press(const std::string& keys) {
  Tmux("send-keys -t run " + keys);
}

std::string TerminalSession::Tmux(const std::string& arguments) const {
  const std::string command = "TERM=xterm tmux -L " + socket_ + " " + arguments + " 2>/dev/null";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output.append(buffer, got);
    }
    pclose(pipe);
  }
  return output;
}

}  // namespace descfix::testing
