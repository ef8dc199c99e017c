#include <conio.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/terminal_io.h"

namespace vantomir {

namespace {

// The console's output code page and mode as they were before the run; a
// code page of 0 means the console was not changed.
UINT savedCodePage = 0;
DWORD savedMode = 0;
std::atomic<bool> coloursUsed{false};

void PutBackConsole() {
  if (savedCodePage == 0) return;
  ::SetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), savedMode);
  ::SetConsoleOutputCP(savedCodePage);
}

BOOL WINAPI RestoreOnBreak(DWORD) {
  if (coloursUsed) {
    static const char kReset[] = "\x1b[0m";
    DWORD put = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), kReset, sizeof kReset - 1, &put, nullptr);
  }
  PutBackConsole();
  return FALSE;  // the default handler then ends the process
}

void WriteAll(HANDLE out, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD put = 0;
    DWORD chunk = size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size);
    if (!::WriteFile(out, data, chunk, &put, nullptr) || put == 0) return;
    data += put;
    size -= put;
  }
}

}  // namespace

bool PrepareTerminalOutput() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == INVALID_HANDLE_VALUE || !::GetConsoleMode(out, &mode)) return false;
  savedMode = mode;
  savedCodePage = ::GetConsoleOutputCP();
  // Before the switch, so that no Ctrl-C leaves the window in UTF-8.
  ::SetConsoleCtrlHandler(RestoreOnBreak, TRUE);
  ::SetConsoleOutputCP(CP_UTF8);
  return ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_PROCESSED_OUTPUT) != 0;
}

void RestoreTerminalOutput() { PutBackConsole(); }

bool OutputIsTerminal() {
  DWORD mode = 0;
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  return out != INVALID_HANDLE_VALUE && ::GetConsoleMode(out, &mode);
}

bool ErrorsAreTerminal() {
  DWORD mode = 0;
  HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
  return errors != INVALID_HANDLE_VALUE && ::GetConsoleMode(errors, &mode);
}

void RestoreColoursOnSignal() { coloursUsed = true; }

void WriteToScreen(const char* data, std::size_t size) { WriteAll(::GetStdHandle(STD_OUTPUT_HANDLE), data, size); }

void WriteToErrors(const char* data, std::size_t size) { WriteAll(::GetStdHandle(STD_ERROR_HANDLE), data, size); }

void WaitForKey() {
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (in != INVALID_HANDLE_VALUE && ::GetConsoleMode(in, &mode)) {
    int c = ::_getch();
    // Function and arrow keys arrive as a prefix and a second code.
    if (c == 0 || c == 0xE0) ::_getch();
    return;
  }
  char byte;
  DWORD got = 0;
  ::ReadFile(in, &byte, 1, &got, nullptr);
}

namespace {

std::string Utf8Of(const wchar_t* text, int length) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

bool CommandLineIsUtf8() { return true; }

std::vector<std::string> CommandLineTexts(int argc, char** argv) {
  std::vector<std::string> texts;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide != nullptr && count == argc) {
    for (int i = 1; i < count; ++i) texts.push_back(Utf8Of(wide[i], -1));
  } else {
    // Split otherwise than the C library split it: each argument from the
    // ANSI code page, as far as it holds the characters.
    for (int i = 1; i < argc; ++i) {
      const int size = ::MultiByteToWideChar(CP_ACP, 0, argv[i], -1, nullptr, 0);
      std::wstring text(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
      if (size > 0) ::MultiByteToWideChar(CP_ACP, 0, argv[i], -1, text.data(), size);
      texts.push_back(Utf8Of(text.c_str(), -1));
    }
  }
  if (wide != nullptr) ::LocalFree(wide);
  // The lengths above counted the ending NUL.
  for (std::string& text : texts) {
    if (!text.empty() && text.back() == '\0') text.pop_back();
  }
  return texts;
}

}  // namespace vantomir
