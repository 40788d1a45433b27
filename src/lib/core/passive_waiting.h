// Threads of a team that have finished their share block instead of spinning:
// on a busy machine a spinning thread takes the processor from the threads
// that still have work, and from other programs; and an idle team's threads
// would spin for milliseconds at every team's end.  The OpenMP runtime reads
// its wait policy once, in its own constructor, which the dynamic loader runs
// before anything of the executable (even its pre-initialisation array): so
// when the user has set no policy, the program sets the passive one and
// starts itself again, once, before any of its own work (same process, same
// open files, nothing read yet).  Included by the one file of an executable
// that holds its main.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace passive_waiting {

// The environment is read from envp: the C library has not yet set up its
// own view of it (getenv, setenv) when the pre-initialisation array runs.
inline void PreferPassiveWaiting(int, char** argv, char** envp) {
  static const char kName[] = "OMP_WAIT_POLICY=";
  std::size_t count = 0;
  for (; envp != nullptr && envp[count] != nullptr; ++count)
    if (std::strncmp(envp[count], kName, sizeof kName - 1) == 0) return;  // the user's, or set
  static char kPassive[] = "OMP_WAIT_POLICY=PASSIVE";
  char** env = static_cast<char**>(std::malloc((count + 2) * sizeof(char*)));
  if (env == nullptr) return;
  for (std::size_t k = 0; k < count; ++k) env[k] = envp[k];
  env[count] = kPassive;
  env[count + 1] = nullptr;
  execve("/proc/self/exe", argv, env);
  std::free(env);  // not started again: the program runs on with the runtime's own policy
}

__attribute__((section(".preinit_array"), used)) inline void (*const kPreferPassiveWaiting)(
    int, char**, char**) = &PreferPassiveWaiting;

}  // namespace passive_waiting
