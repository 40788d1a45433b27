// The program-wide pseudo-random generator.
//
// One MT19937 generator serves the whole program.  It is null until the first
// seeding; every seeding replaces it with a fresh generator (the old one is
// released), so a given seed followed by the same calls reproduces a run.
// Tests seed it the same way the analyses do: InitRndNumberGenerator(seed).
#pragma once

#include <gsl/gsl_rng.h>

// The generator every Rnd routine draws from.  Draw only on the main thread.
extern gsl_rng* r;

// Creates a new MT19937 generator, makes it r (releasing the previous one) and
// seeds it with gsl_rng_set(r, seed).  The seed is taken modulo 2^32; as for
// any GSL MT19937, seed 0 gives the stream of seed 4357.
void InitRndNumberGenerator(unsigned long seed);

// Releases r and sets it to null (also done automatically at program end).
void FreeRndNumberGenerator();
