// The host's standard output and input as the console needs them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vantomir {

// True when standard output is a terminal that takes escape sequences for
// colours; on Windows this also switches the console to them and to UTF-8,
// and an interrupted run switches it back before it ends.
bool PrepareTerminalOutput();

// Gives the console back the output code page and mode it had before
// PrepareTerminalOutput; later programs in the same window depend on them.
void RestoreTerminalOutput();

// True when standard output is a terminal (or a console window), which wraps
// long lines itself.
bool OutputIsTerminal();

// True when standard error is a terminal (or a console window), where a
// line of progress can be written over.
bool ErrorsAreTerminal();

// Makes an interrupted run (Ctrl-C, a hang-up, a termination request) give
// the terminal back its own colours before it ends.
void RestoreColoursOnSignal();

// Writes all bytes to standard output; a closed or broken screen does not
// stop the run, so errors are dropped.
void WriteToScreen(const char* data, std::size_t size);

// The same for standard error.
void WriteToErrors(const char* data, std::size_t size);

// Waits for one key without echo, consuming all bytes of a key that sends
// several; when standard input is not a terminal, reads one byte (the end of
// the input also ends the wait).
void WaitForKey();

// The command line's texts in the terminal's encoding. Whether they are
// UTF-8: on POSIX when the locale's character set is (the first of LC_ALL,
// LC_CTYPE and LANG that is set names UTF-8 after its "."); on Windows
// always, as CommandLineTexts takes them.
bool CommandLineIsUtf8();

// The arguments after the program's name as texts: on Windows in UTF-8,
// from the command line as the system holds it (UTF-16), so that no
// character is lost to the ANSI code page that `argv` is in; elsewhere
// `argv` as it is.
std::vector<std::string> CommandLineTexts(int argc, char** argv);

}  // namespace vantomir
