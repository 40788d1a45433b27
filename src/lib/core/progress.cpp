/*
 * Keeps one console line rewriting itself while long loops run, and supplies the clocks and time
 * stamp around it. InitIFLibG comes first, since it sets the marks that the throttle and the tick
 * rate measure from. HandleEventInfoWhere2 draws 80 columns and records them in the two flags of
 * the shared progress state, which ClearLine reads to know how far to move back. A clock set with
 * SetProgressClock belongs before InitIFLibG, so that t2 and later readings share one time base.
 */
#include "lib/core/progress.h"

#include <omp.h>

#include <chrono>
#include <string>

#include "lib/core/numeric.h"
#include "lib/core/streams.h"

ProgressState progress;

namespace {

constexpr long long kThrottleMs = 5;
constexpr int kLineHalf = 40;

long long SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ProgressClock progressClock = SteadyMilliseconds;

void Backspaces(FILE* out, int n) {
  for (int i = 0; i < n; ++i) std::fputc('\b', out);
}

}  // namespace

void SetProgressClock(ProgressClock clock) {
  progressClock = clock != nullptr ? clock : SteadyMilliseconds;
}

void InitIFLibG() {
  progress.is40CharLine = 0;
  progress.is80CharLine = 0;
  progress.t1 = static_cast<long>(std::clock());
  progress.t2 = progressClock();
  progress.timeStart = std::time(nullptr);
}

void HandleEventInfoWhere2(const char* text) {
  long long now = progressClock();
  // A dropped call leaves t2 alone, so frequent calls cannot postpone the next text: after one
  // shown at 100, 104 is dropped and 105 is shown.
  if (now - progress.t2 < kThrottleMs) return;
  FILE* out = CoreConsoleOutput();
  if (progress.is40CharLine && progress.is80CharLine)
    Backspaces(out, 2 * kLineHalf);
  else if (progress.is40CharLine)
    Backspaces(out, kLineHalf);
  // The width pads on the left and the precision cuts, so exactly 40 columns are written and the
  // backspace count stays right.
  std::fprintf(out, "%*.*s", kLineHalf, kLineHalf, text != nullptr ? text : "");
  std::fprintf(out, "%*.*s", kLineHalf, kLineHalf, " ");
  progress.t2 = now;
  progress.is40CharLine = 1;
  progress.is80CharLine = 1;
  std::fflush(out);
}

void HandleEventInfoWhere2(const std::string& text) { HandleEventInfoWhere2(text.c_str()); }

// Backspaces erase nothing; the old text stays visible until the caller writes over it.
void ClearLine() {
  FILE* out = CoreConsoleOutput();
  if (progress.is40CharLine) {
    Backspaces(out, kLineHalf);
    progress.is40CharLine = 0;
  }
  if (progress.is80CharLine) {
    Backspaces(out, kLineHalf);
    progress.is80CharLine = 0;
  }
  std::fflush(out);
}

void ClearLineLength(int n) { Backspaces(CoreConsoleOutput(), n); }

void TimeStamp(FILE* file) {
  static const char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // "%3d" supplies the blank before the day and pads it as ctime does: day 3 gives "Jun  3".
  std::fprintf(file, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[t.tm_wday % 7], kMonths[t.tm_mon % 12],
               t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
}

double difftime_Clock(double mark) { return omp_get_wtime() - mark; }

float difftime_Clock(long mark) {
  return static_cast<float>(static_cast<double>(static_cast<long>(std::clock()) - mark) / 1000000.0);
}

double GetClocksPerSecond() {
  double seconds = std::difftime(std::time(nullptr), progress.timeStart);
  // Calendar time has whole-second steps, so this also guards the division during the first
  // second.
  if (seconds <= 0) return 0;
  return static_cast<double>(static_cast<long>(std::clock()) - progress.t1) / seconds;
}

void MemoryStamp() {
  std::fprintf(CoreConsoleOutput(), "Available memory: %8.8g Kb\n", static_cast<double>(MemoryCheck()));
}

void InitMultiprocessing(int n) {
  omp_set_num_threads(n > 0 ? n : omp_get_num_procs());
  omp_set_max_active_levels(omp_get_supported_active_levels());
}

void GetVolumeName(std::string& prefix, FILE* keyboard, PathwayLineReader readLine) {
  FILE* out = CoreConsoleOutput();
  std::fputs("Enter pathway:      ", out);
  std::fflush(out);
  std::string answer;
  readLine(keyboard, 68, answer, "input");
  if (answer == ":") {
    prefix.clear();
    return;
  }
  // The empty test must precede back(), which needs a character; an empty answer becomes a lone
  // backslash.
  if (answer.empty() || answer.back() != '\\') answer.push_back('\\');
  prefix = answer;
}
