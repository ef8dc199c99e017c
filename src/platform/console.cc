#include "platform/console.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/code_page.h"
#include "platform/terminal_io.h"

namespace vantomir {

void Console::Marks(std::string_view letters, int (*background)(char letter)) {
  for (const char letter : letters) {
    SetColours(kBrightWhite, background(letter));
    Mark(letter);
  }
}

void RecordingConsole::WriteLogText(std::string_view bytes) { AppendAsUtf8(bytes, codePage(), &text_); }

namespace {

// Text-mode colour numbers to ANSI colour indexes (0 black ... 7 white).
int AnsiIndex(int colour) {
  static const int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[colour & 7];
}

class HostTerminal : public Console {
 public:
  HostTerminal() {
    const char* term = std::getenv("TERM");
    const char* noColour = std::getenv("NO_COLOR");
    const bool terminal = PrepareTerminalOutput();
    wrap_ = !OutputIsTerminal();
    errorsTerminal_ = ErrorsAreTerminal();
    smart_ = terminal && !(term != nullptr && std::strcmp(term, "dumb") == 0) &&
             (noColour == nullptr || noColour[0] == '\0');
    if (smart_) RestoreColoursOnSignal();
    buffer_.reserve(kCapacity);
  }

  void Write(std::string_view text) override {
    if (!text.empty()) EndFullLine();
    buffer_.append(text);
    if (buffer_.size() >= kCapacity) Flush();
  }

  void WriteLogText(std::string_view bytes) override {
    if (!bytes.empty()) EndFullLine();
    AppendAsUtf8(bytes, codePage(), &buffer_);
    if (buffer_.size() >= kCapacity) Flush();
  }

  void LineEnd() override {
    letters_ = 0;
    buffer_.push_back('\n');
    if (buffer_.size() >= kCapacity) Flush();
  }

  void Mark(char letter) override {
    EndFullLine();
    buffer_.push_back(letter);
    if (wrap_) ++letters_;
    if (buffer_.size() >= kCapacity) Flush();
  }

  void Marks(std::string_view letters, int (*background)(char letter)) override {
    // Without colours only the letters and the wrapping remain to be done.
    if (smart_) return Console::Marks(letters, background);
    while (!letters.empty()) {
      EndFullLine();
      const std::size_t take =
          wrap_ ? std::min(letters.size(), static_cast<std::size_t>(kScreenWidth - letters_)) : letters.size();
      buffer_.append(letters.substr(0, take));
      if (wrap_) letters_ += static_cast<int>(take);
      letters.remove_prefix(take);
      if (buffer_.size() >= kCapacity) Flush();
    }
  }

  void Alert(std::string_view line) override {
    // The screen first, so that where both reach one terminal they keep their order.
    Flush();
    Progress("");
    std::string text(line);
    text.push_back('\n');
    WriteToErrors(text.data(), text.size());
  }

  void Progress(std::string_view line) override {
    if (!errorsTerminal_ || (line.empty() && progressShown_ == 0)) return;
    // Back to the line's start, the new text, blanks over what is left of
    // the old one, and back again.
    std::string text = "\r";
    text.append(line.substr(0, std::min<std::size_t>(line.size(), kScreenWidth - 1)));
    const std::size_t shown = text.size() - 1;
    if (shown < progressShown_) text.append(progressShown_ - shown, ' ');
    text.push_back('\r');
    if (!line.empty()) text.append(line.substr(0, shown));
    progressShown_ = shown;
    WriteToErrors(text.data(), text.size());
  }

  void SetColours(int foreground, int background) override {
    if (!smart_ || (foreground == foreground_ && background == background_)) return;
    foreground_ = foreground;
    background_ = background;
    std::string seq = "\x1b[";
    seq += std::to_string((foreground & 8 ? 90 : 30) + AnsiIndex(foreground));
    seq += ';';
    seq += std::to_string((background & 8 ? 100 : 40) + AnsiIndex(background));
    seq += 'm';
    Write(seq);
    touched_ = true;
  }

  // A terminal has no border colour.
  void SetBorder(int) override {}

  void Clear() override {
    if (!smart_) return;
    Write("\x1b[2J\x1b[H");
    touched_ = true;
  }

  void WaitKey() override {
    Flush();
    WaitForKey();
  }

  void Flush() override {
    WriteToScreen(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  void Restore() override {
    if (touched_) Write("\x1b[0m");
    Flush();
    RestoreTerminalOutput();
  }

 private:
  static constexpr std::size_t kCapacity = 1 << 16;
  // A line that holds this many progress letters is full.
  static constexpr int kScreenWidth = 80;

  // Mail from cron bounces on lines of more than 998 characters, and a
  // terminal wraps the letters itself: elsewhere the console wraps them.
  void EndFullLine() {
    if (letters_ < kScreenWidth) return;
    letters_ = 0;
    buffer_.push_back('\n');
  }

  bool wrap_ = false;
  // Progress letters on the current screen line, counted only when wrapping.
  int letters_ = 0;
  bool smart_ = false;
  bool errorsTerminal_ = false;
  std::size_t progressShown_ = 0;  // the letters of the progress line shown
  bool touched_ = false;
  int foreground_ = -1;
  int background_ = -1;
  std::string buffer_;
};

}  // namespace

Console& HostConsole() {
  static HostTerminal console;
  return console;
}

}  // namespace vantomir
