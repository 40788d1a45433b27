// While alive, the parallel loops inside a computation open their thread
// team whatever the size of the data, and the teams across units of work
// take every thread allowed without timing the work first, so that small
// fixtures run the same code as large data sets do.
#pragma once

#include "lib/core/parallel.h"

class TeamsOnSmallData {
 public:
  TeamsOnSmallData()
      : saved_(parallelMinWork), thread_(teamThreadSeconds), probe_(teamProbeSeconds) {
    parallelMinWork = teamThreadSeconds = teamProbeSeconds = 0;
  }
  ~TeamsOnSmallData() {
    parallelMinWork = saved_;
    teamThreadSeconds = thread_;
    teamProbeSeconds = probe_;
  }
  TeamsOnSmallData(const TeamsOnSmallData&) = delete;
  TeamsOnSmallData& operator=(const TeamsOnSmallData&) = delete;

 private:
  double saved_, thread_, probe_;
};
