// The screen: text at the cursor in the colours of the 16-colour text palette.
//
// On a terminal (standard output a tty, TERM not "dumb", NO_COLOR unset or
// empty) colours and clearing are escape sequences, and the terminal's colours
// are restored at the end. Otherwise the screen is plain text, lines ending in
// LF, with no escape sequence at all. When standard output is not a terminal
// at all, the progress letters wrap as an 80-column screen would.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace vantomir {

enum Colour : int {
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kLightGrey = 7,
  kBrightWhite = 15,
};

class Console {
 public:
  virtual ~Console() = default;

  // Text of the program's own, plain ASCII.
  virtual void Write(std::string_view text) = 0;
  // Bytes from the log, shown as the glyphs of its code page so that no
  // control byte reaches the terminal.
  virtual void WriteLogText(std::string_view bytes) = 0;
  virtual void LineEnd() = 0;
  // One progress letter of the log's traffic lines.
  virtual void Mark(char letter) { Write(std::string_view(&letter, 1)); }
  // Progress letters one after the other, each in bright white on the
  // background that `background` gives it: SetColours and Mark for each.
  virtual void Marks(std::string_view letters, int (*background)(char letter));
  // A line that needs the operator's attention, also when nobody watches the
  // screen: it goes to standard error as well, with its line end.
  virtual void Alert(std::string_view line) = 0;
  // A line of progress on standard error, written over by the next one and
  // taken away by an empty one; only where standard error is a terminal, so
  // that a redirected stream keeps no trace of it.
  virtual void Progress(std::string_view /*line*/) {}
  virtual void SetColours(int foreground, int background) = 0;
  virtual void SetBorder(int colour) = 0;
  virtual void Clear() = 0;
  // Waits for one key and consumes it without echo.
  virtual void WaitKey() = 0;
  virtual void Flush() = 0;
  // Gives the terminal back its own colours; called once at the end of a run.
  virtual void Restore() = 0;

  void Line(std::string_view text) {
    Write(text);
    LineEnd();
  }

  // The code page of the log's texts, 437 unless the run sets another.
  void SetCodePage(CodePage page) { codePage_ = page; }
  CodePage codePage() const { return codePage_; }

 private:
  CodePage codePage_ = CodePage::kCp437;
};

// The process's standard output and input.
Console& HostConsole();

// A console that keeps the plain text and the alerts in memory, for tests;
// its letters never wrap, as on a terminal.
class RecordingConsole : public Console {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  void WriteLogText(std::string_view bytes) override;
  void LineEnd() override { text_.push_back('\n'); }
  void Alert(std::string_view line) override {
    alerts_.append(line);
    alerts_.push_back('\n');
  }
  void Progress(std::string_view line) override { progress_.emplace_back(line); }
  void SetColours(int, int) override {}
  void SetBorder(int) override {}
  void Clear() override {}
  void WaitKey() override { ++keysWaited_; }
  void Flush() override {}
  void Restore() override {}

  const std::string& text() const { return text_; }
  // What went to standard error.
  const std::string& alerts() const { return alerts_; }
  int keysWaited() const { return keysWaited_; }
  // The lines of progress, in turn.
  const std::vector<std::string>& progress() const { return progress_; }

 private:
  std::string text_;
  std::string alerts_;
  std::vector<std::string> progress_;
  int keysWaited_ = 0;
};

}  // namespace vantomir
