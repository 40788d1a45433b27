// The program-wide console streams and the input primitives every answer
// reader is built on.
//
// Input is one source per FILE*: characters are taken one at a time with one
// character of push-back (the stream's own), and the end of input is sticky:
// once a stream has reported its end, every later read reports the end again
// without touching the stream.  Standard input and the console stream `in` are
// never closed by a reader; a file stream is closed where a reader meets its
// end, as the readers' contract says.
#pragma once

#include <cstdio>
#include <string>

extern FILE* in;   // the keyboard: standard input, or any stream a test binds
extern FILE* out;  // the console: standard output, or any stream a test binds

// Binds the console streams (also for the foundation's bell and readers).
void BindConsole(FILE* input, FILE* output);

// Next character of the stream, or EOF; EOF again on every later call.
int ConsoleGetc(FILE* stream);
// Puts c back so that the next ConsoleGetc returns it (nothing for EOF).
void ConsoleUngetc(int c, FILE* stream);
// True when the stream has reported its end.
bool ConsoleAtEnd(FILE* stream);
// True for standard input and the console stream `in`.
bool IsConsoleInput(FILE* stream);
// Closes a file stream that a reader met the end of; leaves the console alone.
void CloseAtEnd(FILE* stream);
// One whitespace-separated word of any length (leading blanks, tabs and line
// ends skipped; the character after the word stays unread).  False, with the
// word empty, at the end of the stream; no message.
bool ConsoleReadWord(FILE* stream, std::string& word);
// The bell before every complaint: "\a" on the console output.
void ConsoleBell();
