// The whole functional permutation test on synthetic data of two sizes
// (communities x OTUs x traits x environmental variables), Mantel
// correlations, under the taxa shuffle and the site shuffle.  Reports the
// time per iteration of the test ("us_per_iteration").
#include <benchmark/benchmark.h>

#include "lib/functional/permutation_test.h"
#include "lib/random/random_generator.h"
#include "synthetic_community_data.h"

namespace {

void PermutationTestBench(benchmark::State& state) {
  SyntheticSizes sz;
  sz.communities = static_cast<int>(state.range(0));
  sz.otus = static_cast<int>(state.range(1));
  sz.traits = static_cast<int>(state.range(2));
  sz.env = static_cast<int>(state.range(3));
  sz.phylogeny = true;
  sz.taxa = sz.otus / 4 > 1 ? sz.otus / 4 : 2;
  SyntheticCommunityData d(sz);
  d.in.niter = static_cast<int>(state.range(5));
  d.in.optTaxaSiteShuffle = state.range(4) != 0 ? 's' : 't';
  for (auto _ : state) {
    InitRndNumberGenerator(1);
    PermTest_FunctionalPhyl_Correl(&d.in);
    benchmark::DoNotOptimize(d.in.pValue[0]);
  }
  state.counters["us_per_iteration"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * d.in.niter * 1e-6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(state.range(4) != 0 ? "site shuffle" : "taxa shuffle");
}

// communities, OTUs, traits, variables, site shuffle, test iterations
BENCHMARK(PermutationTestBench)
    ->ArgNames({"comm", "otus", "traits", "env", "site", "niter"})
    ->Args({75, 82, 8, 4, 0, 100})
    ->Args({75, 82, 8, 4, 1, 100})
    ->Args({300, 500, 10, 5, 0, 10})
    ->Args({300, 500, 10, 5, 1, 10})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
