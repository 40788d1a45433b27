#include "lib/core/parallel.h"

#include <cstdio>

double MachineLoad() {
  // The fourth field of the load file: tasks ready to run / all tasks.
  std::FILE* f = std::fopen("/proc/loadavg", "r");
  if (f == nullptr) return 0;
  double a1 = 0, a5 = 0, a15 = 0;
  long running = 0, all = 0;
  const int read = std::fscanf(f, "%lf %lf %lf %ld/%ld", &a1, &a5, &a15, &running, &all);
  std::fclose(f);
  const int processors = omp_get_num_procs();
  if (read != 5 || processors < 1 || running < 1) return 0;
  return static_cast<double>(running - 1) / processors;
}
