// When a parallel loop inside one computation pays for its thread team.
//
// The analyses run their independent units of work (iterations of a test,
// subsets of a search) on threads of their own; the loops inside one unit
// (a weighted product, a distance matrix) then run on the calling thread.
// Called from the main thread, such a loop opens a team only when its work
// is large enough to gain from one.  Every cell is computed with the same
// arithmetic whether a team runs or not.
#pragma once

#include <omp.h>

#include <climits>
#include <cmath>

// Units of work (multiply-adds or squared differences) below which a team
// costs more than it gains: waking the threads and joining them takes tens
// of microseconds, about what one thread does alone in this much work.
inline constexpr double kParallelMinWork = 262144.0;

// The threshold in force (tests lower it to run the team forms on small data).
inline double parallelMinWork = kParallelMinWork;

// Whether a loop of `work` units should open a team: not already on a
// thread of a team, more than one thread allowed, and enough work.
inline bool ParallelPays(double work) {
  return !omp_in_parallel() && omp_get_max_threads() > 1 && work >= parallelMinWork;
}

// Seconds of work that a thread of a team must be given for it to pay: its
// start, its claims and the team's end cost tens of microseconds on a quiet
// machine, and on a busy one the end waits for threads that the machine
// schedules late, a few milliseconds each time.
inline constexpr double kTeamThreadSeconds = 2e-3;

// Seconds of probing: the units of a team's work that the calling thread runs
// alone first, timing them, before it sizes the team for the rest.
inline constexpr double kTeamProbeSeconds = 2e-4;

// The figures in force (tests set both to 0: a full team after no probe).
inline double teamThreadSeconds = kTeamThreadSeconds;
inline double teamProbeSeconds = kTeamProbeSeconds;

// How busy the machine is now: the tasks ready to run, other than the
// caller, per processor (0 on an idle machine; 1 when every processor
// already has one).  0 when the system does not tell.
double MachineLoad();

// The threads of a team for `units` more units of `unitSeconds` each: at
// most `limit` and `units`, at least one, each given teamThreadSeconds of
// work or more, times the machine's load when above one task per processor
// (a thread that shares its processor is scheduled late, and its team's end
// waits the longer).  The size never changes a result: each unit is
// computed alone and the outcomes are taken in unit order.
inline int TeamSizeForWork(double unitSeconds, long long units, int limit, double load) {
  if (units < limit) limit = static_cast<int>(units);
  if (limit <= 1) return 1;
  if (teamThreadSeconds <= 0) return limit;
  const double perThread = teamThreadSeconds * (load > 1 ? load : 1.0);
  const double byWork = unitSeconds * static_cast<double>(units) / perThread;
  if (!(byWork >= 2)) return 1;
  return byWork >= limit ? limit : static_cast<int>(byWork);
}

// The fewest units of `unitSeconds` each for which TeamSizeForWork gives all
// `limit` threads at `load`: what a caller that gathers short pieces of work
// (the tests of several data sets) gathers before it opens a team.  `limit`
// when the figures in force are 0; LLONG_MAX when a unit took no measurable
// time (no count of them is known to pay).
inline long long UnitsForFullTeam(double unitSeconds, int limit, double load) {
  if (limit <= 1) return 1;
  if (teamThreadSeconds <= 0) return limit;
  if (!(unitSeconds > 0)) return LLONG_MAX;
  const double perThread = teamThreadSeconds * (load > 1 ? load : 1.0);
  const double units = std::ceil(static_cast<double>(limit) * perThread / unitSeconds);
  if (!(units < 9e18)) return LLONG_MAX;
  return units > limit ? static_cast<long long>(units) : limit;
}
