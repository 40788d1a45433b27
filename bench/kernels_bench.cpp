// The kernels of one permutation-test iteration, each in its plain form and
// in the form prepared for the loop, on the synthetic data of the
// permutation-test bench (75 communities x 82 OTUs x 8 traits, and 300 x
// 500 for the distances): Euclidean distances, the weighted product
// X = W0 U, the Mantel correlations that read one shuffled matrix, Rao's
// entropy under an OTU shuffle and the richness regression.  Times per call
// (one thread).  The "one column per pass" distance is the loop the
// distance routine ran before: one variable per pass over a row's cells,
// then the lower triangle mirrored.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "lib/algebra/matrix_algebra.h"
#include "lib/algebra/weighted_products.h"
#include "lib/core/dim.h"
#include "lib/resemblance/distances.h"
#include "lib/resemblance/matrix_correlation.h"
#include "lib/resemblance/rao.h"
#include "lib/stats/regression.h"
#include "synthetic_community_data.h"

namespace {

SyntheticCommunityData& Data(int communities, int otus) {
  static SyntheticCommunityData* small = nullptr;
  static SyntheticCommunityData* large = nullptr;
  SyntheticCommunityData*& d = communities == 75 ? small : large;
  if (d == nullptr) {
    SyntheticSizes sz;
    sz.communities = communities;
    sz.otus = otus;
    sz.traits = communities == 75 ? 8 : 10;
    sz.env = 4;
    sz.phylogeny = true;
    sz.taxa = otus / 4;
    d = new SyntheticCommunityData(sz);
  }
  return *d;
}

std::vector<int> Shuffled(int n, unsigned seed) {
  std::vector<int> l(n);
  for (int j = 0; j < n; ++j) l[j] = j + 1;
  std::mt19937 g(seed);
  std::shuffle(l.begin(), l.end(), g);
  return l;
}

// The product X = W0 U of the data: the community matrix whose distances
// the test computes.
Dim2<double> CommunityMatrix(SyntheticCommunityData& d) {
  const int n = d.in.nCommunities, m = d.in.nOTUs;
  Dim2<double> X(n, m);
  MatrixProdSelectMV_Adjust_Weight(n, m, m, m, d.W0, d.U, X, nullptr, d.weight_OTUs, false,
                                   d.weight_OTUs);
  return X;
}

void OneColumnPerPass(int n, int p, double** A, double** D, std::vector<double>& columns) {
  columns.resize(static_cast<std::size_t>(n) * p);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k) columns[static_cast<std::size_t>(k) * n + i] = A[i][k];
  for (int i = 0; i < n; ++i) {
    D[i][i] = 0.0;
    double* d = D[i];
    for (int j = i + 1; j < n; ++j) d[j] = 0.0;
    for (int k = 0; k < p; ++k) {
      const double* col = columns.data() + static_cast<std::size_t>(k) * n;
      const double a = col[i];
      for (int j = i + 1; j < n; ++j) {
        const double diff = a - col[j];
        d[j] += diff * diff;
      }
    }
    for (int j = i + 1; j < n; ++j) d[j] = d[j] > 0 ? std::sqrt(d[j]) : 0.0;
  }
  UpperToLowerMatrix(n, D);
}

// 0: one column per pass, mirrored; 1: EucliDistMV; 2: EucliDistMVUpper.
void Distances(benchmark::State& state) {
  omp_set_num_threads(1);
  const int comm = static_cast<int>(state.range(0)), otus = static_cast<int>(state.range(1));
  SyntheticCommunityData& d = Data(comm, otus);
  Dim2<double> X = CommunityMatrix(d);
  Dim2<double> D(comm, comm);
  std::vector<double> columns;
  const long form = state.range(2);
  for (auto _ : state) {
    if (form == 0)
      OneColumnPerPass(comm, otus, X, D, columns);
    else if (form == 1)
      EucliDistMV(comm, otus, X, D);
    else
      EucliDistMVUpper(comm, otus, X, D);
    benchmark::DoNotOptimize(D[0][comm - 1]);
  }
  state.SetLabel(form == 0 ? "one column per pass" : form == 1 ? "EucliDistMV" : "upper only");
}

// 0: the plain product of the shuffled rows; 1: from prepared rows of W0.
void Product(benchmark::State& state) {
  omp_set_num_threads(1);
  SyntheticCommunityData& d = Data(75, 82);
  const int n = 75, m = 82;
  const std::vector<int> l = Shuffled(m, 3);
  Dim1<double*> U(m);
  for (int j = 0; j < m; ++j) U[j] = d.U[l[j] - 1];
  Dim2<double> X(n, m);
  const WeightedProductFactor known = CheckWeightedProductFactor(m, m, d.U);
  PreparedWeightRows rows;
  rows.Prepare(n, m, d.W0, d.weight_OTUs);
  const bool prepared = state.range(0) == 1;
  for (auto _ : state) {
    if (prepared)
      MatrixProdSelectMV_Adjust_Weight(rows, m, m, U, X, nullptr, false, d.weight_OTUs, known);
    else
      MatrixProdSelectMV_Adjust_Weight(n, m, m, m, d.W0, U, X, nullptr, d.weight_OTUs, false,
                                       d.weight_OTUs, known);
    benchmark::DoNotOptimize(X[0][0]);
  }
  state.SetLabel(prepared ? "prepared rows" : "plain");
}

// The correlations that read one shuffled distance matrix in an iteration:
// against four fixed sides and one other shuffled matrix.  0: each call
// goes through the matrix again; 1: both shuffled matrices prepared once;
// 2: prepared, the four fixed sides in one pass.
void Correlations(benchmark::State& state) {
  omp_set_num_threads(1);
  SyntheticCommunityData& d = Data(75, 82);
  const int n = 75;
  Dim2<double> X = CommunityMatrix(d);
  Dim2<double> DX(n, n), DT(n, n), DX2(n, n);
  EucliDistMV(n, 82, X, DX);
  Dim2<double> T(n, 8);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 8; ++k) T[i][k] = std::sin(i * 0.3 + k);
  EucliDistMV(n, 8, T, DT);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) DX2[i][j] = std::sqrt(DX[i][j] + 1.0);
  PreparedSecondMatrix sides[4];
  double** fixed[4] = {d.DE, d.DY, DT, DX2};
  for (int s = 0; s < 4; ++s) sides[s].Prepare(n, fixed[s], 'm', false);
  MatrixCorrelationWorkspace work;
  PreparedMatrix a, b;
  const long form = state.range(0);
  const PreparedSecondMatrix* list[4] = {&sides[0], &sides[1], &sides[2], &sides[3]};
  for (auto _ : state) {
    double r = 0;
    if (form == 2) {
      a.Prepare(n, DX, 'm', false);
      b.Prepare(n, DT, 'm', false);
      double rs[4];
      CorrelateSides(a, list, 4, rs, work);
      r = rs[0] + rs[1] + rs[2] + rs[3] + CorrelatePrepared(a, b, work);
    } else if (form == 1) {
      a.Prepare(n, DX, 'm', false);
      b.Prepare(n, DT, 'm', false);
      for (auto& s : sides) r += s.Correlate(a, work);
      r += CorrelatePrepared(a, b, work);
    } else {
      for (auto& s : sides) r += s.Correlate(n, DX, work);
      r += MatrixCorrelationLib(n, 0, 0, nullptr, nullptr, DX, DT, false, 'm', work);
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(form == 2 ? "prepared, sides together" : form == 1 ? "prepared once" : "per call");
}

// Rao's entropy of every community under a shuffle of the OTUs.  0: the
// shuffled matrix built and the routine called; 1: prepared once per test.
void Rao(benchmark::State& state) {
  omp_set_num_threads(1);
  SyntheticCommunityData& d = Data(75, 82);
  const int n = 75, m = 82;
  const std::vector<int> l = Shuffled(m, 5);
  Dim2<double> S(m, m);
  std::vector<double> R(n);
  RaoWorkspace work;
  PreparedRao rao;
  rao.PrepareResemblance(m, d.Sb, false, false, d.weight_OTUs, false);
  rao.PrepareCommunities(n, d.W, true);
  const bool prepared = state.range(0) == 1;
  for (auto _ : state) {
    if (prepared) {
      rao.Compute(l.data(), R.data(), work);
    } else {
      for (int j = 0; j < m; ++j)
        for (int k = 0; k < m; ++k) S[j][k] = d.Sb[l[j] - 1][l[k] - 1];
      RaoIndex_Weight_Matrix(n, m, d.W, S, R.data(), false, false, d.weight_OTUs, false, true,
                             work);
    }
    benchmark::DoNotOptimize(R[0]);
  }
  state.SetLabel(prepared ? "prepared once" : "shuffled matrix");
}

// The residuals of one variable on the richness.  0: allocating; 1: with a
// workspace.
void Residuals(benchmark::State& state) {
  const int n = 75;
  Dim2<double> y(n, 1), x(n, 1), res(n, 1);
  for (int i = 0; i < n; ++i) {
    y[i][0] = std::sin(0.4 * i);
    x[i][0] = i % 17;
  }
  RegressionWorkspace work;
  const bool prepared = state.range(0) == 1;
  for (auto _ : state) {
    if (prepared)
      Regression_ResidualsSelect(n, 1, 1, y, x, res, nullptr, work);
    else
      Regression_ResidualsSelect(n, 1, 1, y, x, res, nullptr);
    benchmark::DoNotOptimize(res[0][0]);
  }
  state.SetLabel(prepared ? "workspace" : "allocating");
}

BENCHMARK(Distances)
    ->ArgNames({"comm", "vars", "form"})
    ->ArgsProduct({{75}, {82}, {0, 1, 2}})
    ->ArgsProduct({{300}, {500}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Product)->ArgName("prepared")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Correlations)->ArgName("form")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Rao)->ArgName("prepared")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Residuals)->ArgName("workspace")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
