// The whole functional permutation test on synthetic data of two sizes
// (communities x OTUs x traits x environmental variables), Mantel
// correlations with the phylogeny, under the taxa shuffle, the site shuffle
// and the taxa shuffle with bootstrap resampling, on 1, 2, 4 and 8 threads.
// Reports the wall-clock time per iteration of the test ("us_per_iteration").
//
// ZELCOR_BENCH_NITER=<n> replaces the test iterations of every case.
//
// For the oversubscribed case run two copies at once, each with every
// processor, e.g.  bench/run-oversubscribed build/bench/bench/permutation_test_bench
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <cstdlib>

#include "lib/core/passive_waiting.h"
#include "lib/core/streams.h"
#include "lib/functional/permutation_inference.h"
#include "lib/random/random_generator.h"
#include "synthetic_community_data.h"

namespace {

const char* ModelName(long model) {
  return model == 1 ? "site shuffle" : model == 2 ? "taxa shuffle, bootstrap" : "taxa shuffle";
}

void PermutationTestBench(benchmark::State& state) {
  static FILE* quiet = std::fopen("/dev/null", "w");
  if (quiet != nullptr) SetCoreConsoleOutput(quiet);  // no progress line
  SyntheticSizes sz;
  sz.communities = static_cast<int>(state.range(0));
  sz.otus = static_cast<int>(state.range(1));
  sz.traits = static_cast<int>(state.range(2));
  sz.env = static_cast<int>(state.range(3));
  sz.phylogeny = true;
  sz.taxa = sz.otus / 4 > 1 ? sz.otus / 4 : 2;
  SyntheticCommunityData d(sz);
  const long model = state.range(4);
  const int threads = static_cast<int>(state.range(5));
  d.in.niter = static_cast<int>(state.range(6));
  // ZELCOR_BENCH_NITER overrides the iterations of every case (e.g. a short
  // run under callgrind).
  if (const char* niter = std::getenv("ZELCOR_BENCH_NITER"); niter != nullptr && std::atoi(niter) > 0)
    d.in.niter = std::atoi(niter);
  d.in.optTaxaSiteShuffle = model == 1 ? 's' : 't';
  d.in.doBootstrapOpt = model == 2;
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads > 0 ? threads : omp_get_num_procs());
  for (auto _ : state) {
    InitRndNumberGenerator(1);
    PermTest_FunctionalPhyl_Correl(&d.in);
    benchmark::DoNotOptimize(d.in.pValue[0]);
  }
  omp_set_num_threads(saved);
  state.counters["us_per_iteration"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * d.in.niter * 1e-6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(ModelName(model));
}

void Sizes(benchmark::internal::Benchmark* b) {
  // communities, OTUs, traits, variables, model, threads (0: all), test iterations
  for (long model : {0, 1, 2})
    for (long threads : {1, 2, 4, 8, 0}) {
      b->Args({75, 82, 8, 4, model, threads, 200});
      b->Args({300, 500, 10, 5, model, threads, model == 1 ? 100 : 20});
    }
}

BENCHMARK(PermutationTestBench)
    ->ArgNames({"comm", "otus", "traits", "env", "model", "threads", "niter"})
    ->Apply(Sizes)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
