#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "base/ascii_text.h"
#include "platform/terminal_io.h"

namespace vantomir {

bool PrepareTerminalOutput() { return OutputIsTerminal(); }

// Only the colours of a POSIX terminal change, and Restore resets them.
void RestoreTerminalOutput() {}

bool OutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool ErrorsAreTerminal() { return ::isatty(STDERR_FILENO) == 1; }

namespace {

void ResetAndReraise(int signal) {
  static const char kReset[] = "\x1b[0m";
  ssize_t ignored = ::write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  (void)ignored;
  (void)::signal(signal, SIG_DFL);
  (void)::raise(signal);
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

}  // namespace

void RestoreColoursOnSignal() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) (void)::signal(signal, ResetAndReraise);
}

void WriteToScreen(const char* data, std::size_t size) { WriteAll(STDOUT_FILENO, data, size); }

void WriteToErrors(const char* data, std::size_t size) { WriteAll(STDERR_FILENO, data, size); }

void WaitForKey() {
  char key[64];
  if (::isatty(STDIN_FILENO) != 1) {
    while (::read(STDIN_FILENO, key, 1) < 0 && errno == EINTR) {
    }
    return;
  }
  struct termios saved;
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  struct termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  while (::read(STDIN_FILENO, key, sizeof key) < 0 && errno == EINTR) {
  }
  // The rest of a key that sends several bytes (arrows, function keys).
  struct pollfd more = {STDIN_FILENO, POLLIN, 0};
  while (::poll(&more, 1, 30) > 0 && (more.revents & POLLIN) != 0) {
    if (::read(STDIN_FILENO, key, sizeof key) <= 0) break;
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

bool CommandLineIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // language_TERRITORY.CODESET@modifier
    std::string_view locale(value);
    locale = locale.substr(0, locale.find('@'));
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view codeset = locale.substr(dot + 1);
    return EqualIgnoringCase(codeset, "UTF-8") || EqualIgnoringCase(codeset, "utf8");
  }
  return false;
}

std::vector<std::string> CommandLineTexts(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace vantomir
