// Console answer readers: a letter from a list, a number from a list or a
// range, a word, a line, a file name, a list of labels or numbers typed or read
// from a file, and the pause after a report.  The same readers read tokens from
// text files: the stream is an argument, and `name` names it in messages
// ("input", "keyboard" or a file name).
//
// A wrong answer rings the bell (console output) and is refused on the error
// stream with "\nIncorrect input = ... Reenter.\n" and "Accepted input: ...\n",
// then asked for again; blanks and line ends are skipped silently.  The end of
// input is fatal code 2 (after "\nfile %s ") for the letter and line readers,
// and for the number reader after the lenient reader's "\nEnd of file %s\n";
// the word reader returns none instead.
#pragma once

#include <cstdio>
#include <string>

// --- letters --------------------------------------------------------------
// Accepted letters: a text such as "N O S A X"; blanks separate, case is
// ignored.  An empty or null list accepts the first character that is not a
// blank, tab or line end.  Returns the character in lower case; the character
// after it (normally the line end) stays unread.
int ScanChar(FILE* stream, const char* accepted, const char* name);
// ScanChar on `in` with the name "input".
int ReadCharIn(const char* accepted);
// Like ReadCharIn, but a bare line end picks the last non-blank letter of the
// list (echoed as "\b%c\n"); an empty list then gives -1.
int ScanCharDef(const char* accepted);

// --- numbers --------------------------------------------------------------
// Accepted numbers: null (no check), "" (any number), a list "1 2 3", or a
// range: a text beginning with '-' together with the lowest and highest value
// (inclusive).  Numbers are decimal; a character that cannot start one is
// dropped silently.
double ScanNumber(FILE* stream, const char* name, const char* accepted, double lowest = 0.0,
                  double highest = 0.0);
// ScanNumber on `in` with the name "input".  The format is the printf format
// of the answer and does not affect reading.
double ReadNumberIn(const char* format, const char* accepted, double lowest = 0.0,
                    double highest = 0.0);
// A number truncated to int: as ScanNumber, and a value that is not finite or
// lies outside the int range is refused like any other wrong number.
int ScanInt(FILE* stream, const char* name, const char* accepted, double lowest = 0.0,
            double highest = 0.0);
int ReadIntIn(const char* format, const char* accepted, double lowest = 0.0,
              double highest = 0.0);

// --- words and lines ------------------------------------------------------
// One item of `in` (name "input") read with the part of the scanf format up to
// its first blank or line end ("%s\n" reads one word of any length, leading
// blanks and line ends skipped).  End of input is fatal code 2.
void ReadStringIn(const char* format, std::string& destination);

// Skips blanks, tabs, carriage returns and line ends, then stores at most n
// characters up to a tab, line end or carriage return (consumed, not stored;
// after n characters the rest of the line stays unread).  Returns the
// character that ended the text, the last one stored when n were stored, or 0
// at the end of the file after at least one character.  End of file before any
// character: closes a file stream, "\nfile %s ", bell, fatal code 2.
int freadlineck(FILE* stream, int n, std::string& destination, const char* name);
int freadlineck(FILE* stream, int n, char* destination, const char* name);
// With a false flag a carriage return is part of the line (the line then ends
// only at a tab or line end); a true flag gives the form above.
int freadlineck(FILE* stream, int n, std::string& destination, const char* name, bool flag);
int freadlineck(FILE* stream, int n, char* destination, const char* name, bool flag);
// As freadlineck, but a tab is stored as a blank and the line ends only at a
// line end or carriage return.
int freadlineckTEMP(FILE* stream, int n, std::string& destination, const char* name);
int freadlineckTEMP(FILE* stream, int n, char* destination, const char* name);
// One line of `in` through freadlineck (name "input").
int ReadLineIn(std::string& destination, int n);
int ReadLineIn(char* destination, int n);

// One word of any length, cut to its first n characters.  With accepted words
// ("a/b/c", compared ignoring case unless caseSensitive) a word that matches
// none is refused: bell, complaint, the destination emptied, and none returned.
// The end of the stream returns none too.  Returns true / the destination when
// a word was stored.
bool ScanString(FILE* stream, int n, std::string& destination, const char* accepted,
                bool caseSensitive, const char* name);
char* ScanString(FILE* stream, int n, char* destination, const char* accepted,
                 bool caseSensitive, const char* name);

// --- lists ----------------------------------------------------------------
// n labels of at most width characters each (labels[i] holds width + 1
// characters), typed or read from a file named by the user, confirmed with
// "Are these correct? y/n ".  Returns 1 when confirmed, 0 when abandoned (end
// of the keyboard, a list file that does not open or holds too few labels);
// callers ask again on 0.
int ReadLongInput(int n, int width, char** labels, const char* what);
// n ints checked against the accepted numbers.  A -1 abandons the entry at
// once: the values before it stay, -1 is stored in its place, 0 is returned.
int ReadLongInput(int n, int* values, const char* what, const char* accepted);

// The hierarchical level of an analysis: with more than one trait, monothetic
// pooling (poolCSTopt 1) and a hierarchical analysis (isHierarchical 1), asks
// "Specify hierarchical level: " for a number 1 to nch; otherwise 1.
void SettingWhichLevel(int& level, int nch, int poolCSTopt, int isHierarchical);

// Asks "Enter data file name: " (a whole line of at most 150 characters, blanks
// allowed) until the file opens for reading; returns the open file and leaves
// its name in `name`.
FILE* ReadDataFileName(std::string& name);
FILE* ReadDataFileName(char* name);

// The pause after a report: reads `in` up to the next control character (the
// line end), puts it back and returns; returns at once at the end of input or
// when the line end of the previous answer is still unread.
void Wait();
