/*
 * Holds the shared generator r, which seeding replaces and a static object's destructor frees at
 * exit.
 */
#include "lib/random/random_generator.h"

#include "lib/core/fatal.h"

gsl_rng* r = nullptr;

namespace {
// Releases the generator when the program ends.
struct GeneratorReleaser {
  ~GeneratorReleaser() { FreeRndNumberGenerator(); }
} generatorReleaser;
}  // namespace

void FreeRndNumberGenerator() {
  if (r != nullptr) gsl_rng_free(r);
  // Null makes a repeated call, such as the one at exit, do nothing.
  r = nullptr;
}

void InitRndNumberGenerator(unsigned long seed) {
  gsl_rng* fresh = gsl_rng_alloc(gsl_rng_mt19937);
  if (fresh == nullptr) Fatal(kFatalOutOfMemory);
  FreeRndNumberGenerator();
  r = fresh;
  // The mask keeps the low 32 bits, so 4294967297 seeds as 1.
  gsl_rng_set(r, seed & 0xffffffffUL);
}
