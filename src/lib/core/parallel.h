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
