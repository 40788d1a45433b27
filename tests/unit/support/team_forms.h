// While alive, the parallel loops inside a computation open their thread
// team whatever the size of the data, so that small fixtures run the same
// code as large data sets do.
#pragma once

#include "lib/core/parallel.h"

class TeamsOnSmallData {
 public:
  TeamsOnSmallData() : saved_(parallelMinWork) { parallelMinWork = 0; }
  ~TeamsOnSmallData() { parallelMinWork = saved_; }
  TeamsOnSmallData(const TeamsOnSmallData&) = delete;
  TeamsOnSmallData& operator=(const TeamsOnSmallData&) = delete;

 private:
  double saved_;
};
