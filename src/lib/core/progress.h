// The progress line of long loops, the time stamp of result files, and the
// clocks.
//
// A progress text stands on one console line that rewrites itself, at most
// once every 5 milliseconds of a steady clock; menus and announcements move
// the cursor back over it with ClearLine.  The line goes to the console output
// (lib/core/streams.h).
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

// State of the progress line and the clocks of start-up.
struct ProgressState {
  int is40CharLine = 0;       // a progress text stands on the console line
  int is80CharLine = 0;       // the 40 blanks after it stand there too
  long long t2 = 0;           // progress clock (ms) when the last text was shown
  long t1 = 0;                // clock() at start-up
  std::time_t timeStart = 0;  // calendar time at start-up
};
extern ProgressState progress;

// The clock of the throttle, in milliseconds; nullptr restores the default
// steady clock.  Tests inject their own.
using ProgressClock = long long (*)();
void SetProgressClock(ProgressClock clock);

// At start-up: both line flags 0; t1 = clock(); t2 = the progress clock;
// timeStart = now.
void InitIFLibG();

// Shows a progress text: nothing when fewer than 5 ms passed since the last
// text shown (or start-up); otherwise moves back over the line (80 backspaces
// when both flags are set, 40 when only the first), writes the text
// right-aligned in 40 columns and cut to 40 characters, then 40 blanks, sets
// both flags and flushes.
void HandleEventInfoWhere2(const char* text);
void HandleEventInfoWhere2(const std::string& text);

// The trace hook the library routines call with their name on entry; it does
// nothing.
inline void HandleEventInfoWhere(const char*) {}
inline void HandleEventInfoWhere(const std::string&) {}

// Moves the cursor back to the start of the progress text: 40 backspaces when
// a text stands there, 40 more when its blanks do; clears the flags.
void ClearLine();
// n backspaces on the console output.
void ClearLineLength(int n);

// The local date and time in the 24-character form of ctime ("Wed Jun 30
// 21:49:08 1993") followed by a line end.
void TimeStamp(FILE* file);

// Wall-clock seconds since mark, both read from omp_get_wtime().
double difftime_Clock(double mark);
// (clock() - mark) / 1,000,000 as a float: processor seconds since mark.
float difftime_Clock(long mark);

// Processor clock ticks since start-up per second of calendar time since
// start-up; 0 while no second has passed.
double GetClocksPerSecond();

// "Available memory: %8.8g Kb\n" with MemoryCheck() on the console output.
void MemoryStamp();

// Threads of parallel loops: n, or the number of processors when n is 0 (or
// below); nested parallel regions allowed.
void InitMultiprocessing(int n);

// Asks "Enter pathway:      " on the console output and reads a line of at
// most 68 characters from the keyboard with the console's line reader
// (freadlineck, handed in since the console layer sits above this one).  The
// answer ":" makes the folder prefix empty; any other answer gets a closing
// backslash unless it already ends with one.
using PathwayLineReader = int (*)(FILE* stream, int n, std::string& destination, const char* name);
void GetVolumeName(std::string& prefix, FILE* keyboard, PathwayLineReader readLine);
