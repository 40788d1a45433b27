// Fuzzing of the readers of session and raw files.
//
//   session_fuzz ZELCOR SEED_DIR READER CASES SEED WORKERS [TIMEOUT_SECONDS] [WORK_DIR]
//
// READER is formda, track, prefs, raw or all.  Every case copies the small
// session of SEED_DIR into a fresh working folder, mutates one file (the
// formatted-data file, the track file, the preferences file, or one of the raw
// files B, F, W, E and species) with one to three of: a truncation, a deleted,
// duplicated or swapped line, a huge, negative, NaN or infinite number, letters,
// a long word, binary bytes; then runs ZELCOR with the session's answers
// (answers_open.txt: attach to the session "alpha"; answers_raw.txt: set up
// the session "beta" from the raw files) under a time limit.  A case is a
// problem when the run printed a sanitizer message, ended by a signal, hung,
// ended with a status other than 0 and 1 (the fatal codes end with 1), or,
// after a refused open (status 1), left any file of the folder changed.
// Problems are listed and their input kept in WORK_DIR/problems; the counts per
// reader are printed at the end.  The exit status is 1 when there was any.
// Case k of a reader uses the random seed SEED + k, whatever the workers.
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

std::string ReadAll(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

Files ReadFolder(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadAll(e.path());
  return files;
}

struct Reader {
  const char* name;
  std::vector<const char*> targets;  // one of them is mutated
  const char* answers;
};

const Reader kReaders[] = {
    {"formda", {"alphaFormda.txt"}, "answers_open.txt"},
    {"track", {"alphaTrk.txt"}, "answers_open.txt"},
    {"prefs", {"ZELCOR.prf"}, "answers_open.txt"},
    {"raw", {"traits.txt", "comp.txt", "phylo.txt", "env.txt", "species.txt"}, "answers_raw.txt"},
};

// --- mutations ---------------------------------------------------------------

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size() - 1;
    lines.push_back(text.substr(at, end - at + 1));
    at = end + 1;
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l;
  return s;
}

// The start and length of a random token (a run of non-blank characters).
bool PickToken(const std::string& text, std::mt19937_64& rng, std::size_t& at, std::size_t& n) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool blank = std::isspace(static_cast<unsigned char>(text[i])) != 0;
    const bool before = i > 0 && std::isspace(static_cast<unsigned char>(text[i - 1])) == 0;
    if (!blank && !before) starts.push_back(i);
  }
  if (starts.empty()) return false;
  at = starts[rng() % starts.size()];
  n = 0;
  while (at + n < text.size() && std::isspace(static_cast<unsigned char>(text[at + n])) == 0) ++n;
  return true;
}

std::string Pick(std::mt19937_64& rng, const std::vector<std::string>& choices) {
  return choices[rng() % choices.size()];
}

void Mutate(std::string& text, std::mt19937_64& rng) {
  static const std::vector<std::string> kHuge = {
      "2147483647", "2147483648", "1000000000", "99999999999999999999", "1e308", "1e4000",
      "4294967296", "65536", "100000"};
  static const std::vector<std::string> kNegative = {"-1", "-2147483648", "-999", "-0", "-1e308"};
  static const std::vector<std::string> kNonFinite = {"nan", "NaN", "inf", "-inf", "infinity"};
  static const std::vector<std::string> kLetters = {"abc", "sp1", "x", "NA", "Aspect", "SMW",
                                                    "25Jun2016", "97Sep08", "07Jul17", "e5"};
  static const std::vector<std::string> kSmall = {"0", "1", "2", "3", "4", "5", "10", "0.5"};
  std::vector<std::string> lines = Lines(text);
  std::size_t at = 0, n = 0;
  switch (rng() % 12) {
    case 0:  // truncation
      if (!text.empty()) text.resize(rng() % text.size());
      return;
    case 1:  // deleted line
      if (!lines.empty()) lines.erase(lines.begin() + static_cast<long>(rng() % lines.size()));
      break;
    case 2:  // duplicated line
      if (!lines.empty()) {
        const std::size_t k = rng() % lines.size();
        lines.insert(lines.begin() + static_cast<long>(k), lines[k]);
      }
      break;
    case 3:  // swapped lines
      if (lines.size() > 1) std::swap(lines[rng() % lines.size()], lines[rng() % lines.size()]);
      break;
    case 4: case 5: case 6: case 7: case 8: {  // a token replaced
      if (!PickToken(text, rng, at, n)) return;
      const int kind = static_cast<int>(rng() % 5);
      std::string with = kind == 0 ? Pick(rng, kHuge)
                         : kind == 1 ? Pick(rng, kNegative)
                         : kind == 2 ? Pick(rng, kNonFinite)
                         : kind == 3 ? Pick(rng, kLetters)
                                     : Pick(rng, kSmall);
      text.replace(at, n, with);
      return;
    }
    case 9: {  // a long word
      if (!PickToken(text, rng, at, n)) at = 0, n = 0;
      const std::size_t length = 60 + rng() % 4000;
      std::string word(length, 'a');
      for (char& c : word) c = static_cast<char>("abcdefghij0123456789"[rng() % 20]);
      text.replace(at, n, word);
      return;
    }
    case 10: {  // binary bytes
      const std::size_t k = text.empty() ? 0 : rng() % (text.size() + 1);
      std::string bytes(1 + rng() % 8, '\0');
      for (char& c : bytes) c = static_cast<char>(rng() % 256);
      text.insert(k, bytes);
      return;
    }
    default:  // an empty line or a blank removed
      if (rng() % 2 == 0 && !lines.empty()) {
        lines.insert(lines.begin() + static_cast<long>(rng() % lines.size()), "\n");
      } else if (PickToken(text, rng, at, n) && at > 0) {
        text.erase(at - 1, 1);
        return;
      }
      break;
  }
  text = Join(lines);
}

// --- one run -----------------------------------------------------------------

enum Outcome { kAccepted, kRefused, kSanitizer, kSignal, kHang, kStatus, kChanged, kOutcomes };
const char* const kOutcomeNames[] = {"accepted (0)", "refused (1)", "sanitizer message",
                                     "signal", "hang", "other status", "files changed"};

struct Run {
  Outcome outcome;
  std::string detail;
};

Run RunOnce(const std::string& zelcor, const fs::path& dir, const std::string& answers,
            double timeout) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open(answers.c_str(), O_RDONLY);
    const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setenv("OMP_NUM_THREADS", "1", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=1:exitcode=86:abort_on_error=0", 1);
    setenv("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1:exitcode=87", 1);
    execl(zelcor.c_str(), zelcor.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool hung = false;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed > timeout) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(elapsed < 0.05 ? 200 : 2000));
  }
  const std::string err = ReadAll(dir / ".stderr");
  if (err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos)
    return {kSanitizer, err.substr(0, 400)};
  if (hung) return {kHang, ""};
  if (WIFSIGNALED(status)) return {kSignal, std::to_string(WTERMSIG(status))};
  const int code = WEXITSTATUS(status);
  if (code == 0) return {kAccepted, ""};
  if (code == 1) return {kRefused, ""};
  return {kStatus, std::to_string(code)};
}

struct Tally {
  long long counts[kOutcomes] = {};
};

// Runs cases [first, last) of a reader in folder `dir`; problems are kept.
Tally Work(const std::string& zelcor, const Files& seed, const Reader& reader, long long first,
           long long last, unsigned long long seedBase, double timeout, const fs::path& dir,
           const fs::path& problems) {
  Tally tally;
  for (long long k = first; k < last; ++k) {
    std::mt19937_64 rng(seedBase + static_cast<unsigned long long>(k));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, text] : seed) WriteAll(dir / name, text);
    const std::string target = reader.targets[rng() % reader.targets.size()];
    std::string text = seed.at(target);
    const int mutations = 1 + static_cast<int>(rng() % 3);
    for (int m = 0; m < mutations; ++m) Mutate(text, rng);
    WriteAll(dir / target, text);
    const Files before = ReadFolder(dir);
    Run run = RunOnce(zelcor, dir, reader.answers, timeout);
    if (run.outcome == kRefused) {
      Files after = ReadFolder(dir);
      after.erase(".stdout");
      after.erase(".stderr");
      Files expected = before;
      expected.erase(".stdout");
      expected.erase(".stderr");
      if (after != expected) run = {kChanged, ""};
    }
    ++tally.counts[run.outcome];
    if (run.outcome > kRefused) {
      const fs::path keep = problems / (std::string(reader.name) + "-" + std::to_string(k));
      fs::create_directories(keep);
      WriteAll(keep / target, text);
      WriteAll(keep / "stderr", ReadAll(dir / ".stderr"));
      std::printf("PROBLEM %s case %lld (%s, %s): %s %s\n", reader.name, k, target.c_str(),
                  keep.c_str(), kOutcomeNames[run.outcome], run.detail.c_str());
      std::fflush(stdout);
    }
  }
  return tally;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr,
                 "usage: %s ZELCOR SEED_DIR READER CASES SEED WORKERS [TIMEOUT_SECONDS] [WORK_DIR]\n",
                 argv[0]);
    return 2;
  }
  const std::string zelcor = fs::absolute(argv[1]).string();
  const fs::path seedDir = argv[2];
  const std::string which = argv[3];
  const long long cases = std::atoll(argv[4]);
  const unsigned long long seedBase = std::strtoull(argv[5], nullptr, 10);
  const int workers = std::max(1, std::min(8, std::atoi(argv[6])));
  const double timeout = argc > 7 ? std::atof(argv[7]) : 10.0;
  const fs::path work = fs::absolute(argc > 8 ? fs::path(argv[8])
                                              : fs::temp_directory_path() /
                                                    ("zelcor_fuzz_" + std::to_string(getpid())));
  const Files seed = ReadFolder(seedDir);
  const fs::path problems = work / "problems";
  bool anyProblem = false;
  for (const Reader& reader : kReaders) {
    if (which != "all" && which != reader.name) continue;
    // One process per worker, each with its own folder and a share of the cases.
    std::vector<pid_t> children;
    std::vector<fs::path> tallies;
    for (int w = 0; w < workers; ++w) {
      const long long first = cases * w / workers, last = cases * (w + 1) / workers;
      const fs::path tallyFile = work / (std::string(reader.name) + "-tally-" + std::to_string(w));
      tallies.push_back(tallyFile);
      fs::create_directories(work);
      std::fflush(stdout);
      const pid_t pid = fork();
      if (pid == 0) {
        const Tally t = Work(zelcor, seed, reader, first, last, seedBase, timeout,
                             work / ("w" + std::to_string(w)), problems);
        std::string line;
        for (long long c : t.counts) line += std::to_string(c) + " ";
        WriteAll(tallyFile, line);
        std::fflush(stdout);
        _exit(0);
      }
      children.push_back(pid);
    }
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    Tally total;
    for (const fs::path& t : tallies) {
      std::istringstream s(ReadAll(t));
      for (long long& c : total.counts) {
        long long v = 0;
        s >> v;
        c += v;
      }
    }
    std::printf("%-7s %lld cases:", reader.name, cases);
    for (int o = 0; o < kOutcomes; ++o) std::printf("  %s %lld", kOutcomeNames[o], total.counts[o]);
    std::printf("\n");
    for (int o = kSanitizer; o < kOutcomes; ++o) anyProblem = anyProblem || total.counts[o] > 0;
  }
  if (!anyProblem && argc <= 8) fs::remove_all(work);
  return anyProblem ? 1 : 0;
}
