/*
 * Runs one permutation iteration at a time for a thread: it rebuilds a sample's matrices under a
 * permutation list, recomputes the statistics and passes each null value with its observed partner
 * to an IterationOutcome. Evaluate leads through the trait, pooled and Rao parts to the
 * correlation, pseudo-F or regression nulls. That order matters: the Rao part reads the DX left by
 * the pooled part, and the nulls read what all three left. The list reorders taxa, or communities
 * when Site() holds. The sample is reached through pointers, set to the test's shared data or to
 * the worker's own bootstrap sample.
 */
#include "lib/functional/permutation_worker.h"

#include "lib/core/missing.h"
#include "lib/resemblance/dispatcher.h"

namespace permutation_parts {

// DE and DY come from the input record, the other matrices from the sample's statistics. A side
// left unprepared costs speed, not correctness: Batch skips it, and the correlation helpers fall
// back to the full computation.
void PermutationTest::Worker::PrepareSample(const PermutationTest& t,
                                            const PermTest_FunctionalPhyl_Correl_Input& in,
                                            const FunctionalPhyl_Stats_Lib_Input& w,
                                            SampleSides& sides) {
  const int n = t.n_;
  if (t.CorrelationMeasure()) {
    const char kind = t.kind_;
    const bool square = in.squareDistMatrixOpt;
    // Without environmental variables CorrE returns NaN before it would look at this side.
    if (in.nEnv > 0) sides.e.Prepare(n, in.DE, kind, square);
    sides.y.Prepare(n, in.DY, kind, square);
    sides.t.Prepare(n, w.DT, kind, square);
    if (t.Phylogeny()) {
      sides.x.Prepare(n, w.DX, kind, square);
      // The side of DP serves only pot and pox in CorrelationNulls, which exist for first-order
      // partials alone.
      if (t.FirstOrderPartials()) sides.p.Prepare(n, w.DP, kind, square);
    }
    // DR is a fixed side only under OM; otherwise R is permuted along with X and T and has no side
    // that outlasts an iteration.
    if (in.oneMatrixPermPartialCorr) sides.r.Prepare(n, w.DR, kind, square);
  }
  // The observed pass reads DE as NNCRD does, so it is always given.
  if (!t.Site()) sides.neighbours.Prepare(n, in.DE);
}

// Storage is reserved by option, so the conditions here must stay in step with those in the parts
// that fill and read each matrix.
PermutationTest::Worker::Worker(const PermutationTest& test, bool printing,
                                const SampleSides& shared)
    : t_(test),
      printing_(printing),
      rec_(&test.in_),
      sample_(&test.work_),
      current_(&test.recordTargets_),
      sides_(&shared),
      wRows_(&test.wRows_),
      w0Rows_(&test.w0Rows_),
      raoB_(&test.raoB_),
      raoF_(&test.raoF_) {
  const PermTest_FunctionalPhyl_Correl_Input& in = test.in_;
  const int n = test.n_, nOTUs = in.nOTUs, nch = in.nch;
  // The pointers set above to the test's data are turned to objects this worker owns. Their sides
  // and weight rows hold nothing usable until Evaluate has drawn a sample and called
  // PrepareOwnSample.
  if (in.doBootstrapOpt) {
    boot_ = std::make_unique<BootstrapSample>(in, printing);
    rec_ = &boot_->record();
    sample_ = &boot_->work();
    current_ = &boot_->targets();
    ownSides_ = std::make_unique<SampleSides>();
    sides_ = ownSides_.get();
    wRows_ = &ownWRows_;
    w0Rows_ = &ownW0Rows_;
  }
  if (!test.Site()) {
    Brnd_.reset(nOTUs);
    Urnd_.reset(nOTUs);
    if (printing || in.doBootstrapOpt) Srnd_.reset(nOTUs, nOTUs);
    if (test.Phylogeny()) {
      Qrnd_.reset(nOTUs);
      Frnd_.reset(nOTUs);
      // The correlation of BF reads Sf through the permutation; the
      // permuted copy is made for the random-data file and for the Rao
      // entropy of a bootstrap sample.
      if (printing || in.doBootstrapOpt) Sf_rnd_.reset(nOTUs, nOTUs);
    }
  }
  // The two columns after the traits are for RegressionNulls, which adds the Rao values there as
  // further responses: with nch = 3 they are columns 3 and 4.
  Trnd_.reset(n, nch + 2);
  // Without a reader of X or P themselves, the taxa shuffle builds DX and DP
  // a block of columns at a time and holds neither product whole (it is
  // made whole only for an iteration the blocks cannot serve).
  blockDistances_ = !test.Site() && !RawProductsRead() && test.work_.reseCode == 3;
  // Xrnd_ stays unallocated in this branch; PooledDistances makes it at the first iteration that
  // falls back to the whole product.
  if (blockDistances_)
    blockColumns_.reset(static_cast<DimExtent>(n) * PreparedWeightRows::kColumnBlock);
  else
    Xrnd_.reset(n, in.nPFT);
  // Single variables are held as n x 1 matrices so that the correlation and distance routines take
  // them in the same form as T or X.
  Rrnd_.reset(n, 1);
  Vn_.reset(n, 1);
  raoVec_.reset(n);
  nncrdVec_.reset(n);
  nncrdCol_.reset(n, 1);
  // A distance matrix keeps only its upper triangle when nothing reads the
  // lower one and it is written by a routine that writes the upper alone:
  // the Euclidean distances (DT always, DX and DP with code 3), the absolute
  // differences, and the permuted copies of the site shuffle.
  const bool upper = !LowerTriangleRead();
  const bool upperX = upper && (test.Site() || test.work_.reseCode == 3);
  // Reserved even when no correlation needs distances, because the nearest neighbour step of
  // RaoPart reads DX in the taxa shuffle.
  DXrnd_.reset(n, upperX);
  if (test.DistancesNeeded()) {
    DTrnd_.reset(n, upper);
    DRrnd_.reset(n, upper);
    DVn_.reset(n, upper);
  }
  if (test.Phylogeny()) {
    // When distances are not needed, PooledDistances skips the blocks and writes P whole in every
    // iteration, so the storage is wanted from the start even if blockDistances_ is set.
    if (!blockDistances_ || !test.DistancesNeeded()) Prnd_.reset(n, in.nTaxa);
    Rf_rnd_.reset(n, 1);
    if (test.DistancesNeeded()) {
      DPrnd_.reset(n, upperX);
      DRf_rnd_.reset(n, upper);
    }
  }
  // fittedN_ and totalSSN_ span all nch + 2 columns of Trnd_, while the coefficients, intercepts
  // and R2 are sized by the number of responses in use.
  if (in.opt_ro == 4) {
    const int nY = RegressionResponseCount(in);
    coefN_.reset(in.nEnv, nY);
    fittedN_.reset(n, nch + 2);
    b0N_.reset(nY);
    r2N_.reset(nY);
    totalSSN_.reset(nch + 2);
  }
}

void PermutationTest::Worker::Evaluate(long long it, const int* list, const int* bootList,
                                       IterationOutcome& out) {
  // Starting from zero lets the caller reuse one outcome object without carrying over the pairs of
  // the previous iteration.
  out.count = 0;
  // The draw has to come first: the sides and weight rows are prepared from the sample it leaves,
  // and every later step reads them.
  if (boot_ != nullptr) {
    boot_->Draw(bootList);
    // The observed statistics of this bootstrap sample are stored in column it alone, so workers
    // given different iterations write to different cells.
    if (t_.CorrelationMeasure())
      for (const ReportedStatistic& s : kReportedStatistics)
        t_.bootRows_[s.orderB][it] = sample_->stat[s.slot];
    PrepareOwnSample();
  }
  TraitPart(list);
  PooledPart(list);
  RaoPart(list);
  if (t_.CorrelationMeasure()) {
    CorrelationNulls(list);
    CountCorrelations(out);
  } else if (in().opt_ro == 5) {
    PseudoFNulls(out);
  } else if (in().opt_ro == 4) {
    RegressionNulls(out);
  }
}

// Call it after Evaluate with the same list and before the next iteration overwrites the matrices.
// With printing set, RawProductsRead keeps the block path off and LowerTriangleRead keeps the
// distances square, so X, P and both triangles are there to be read.
RandomDataIteration PermutationTest::Worker::FileView(const int* list) const {
  RandomDataIteration file;
  file.perm = list;
  file.Brnd = Brnd_;
  file.Trnd = Trnd_;
  file.DTrnd = DTrnd_;
  file.Urnd = Urnd_;
  file.Xrnd = Xrnd_;
  file.DXrnd = DXrnd_;
  file.Qrnd = Qrnd_;
  file.Prnd = Prnd_;
  file.DPrnd = DPrnd_;
  file.Srnd = Srnd_;
  file.Rrnd = Rrnd_;
  file.Vn = Vn_;
  file.DRrnd = DRrnd_;
  file.DVn = DVn_;
  file.Sf_rnd = Sf_rnd_;
  file.Rf_rnd = Rf_rnd_;
  file.DRf_rnd = DRf_rnd_;
  file.nullStat = null_;
  file.count = t_.count_;
  return file;
}

void PermutationTest::Worker::Distances(int cols, double** M, double** D, int code, bool mirror) {
  // mirror must be false for a matrix that stores its upper triangle alone. The callers pass
  // LowerTriangleRead(), the same condition that made the constructor reserve both triangles.
  if (code == 3) {
    EucliDistMVUpper(t_.n_, cols, M, D);
    if (mirror) UpperToLowerMatrix(t_.n_, D);
  } else {
    ResemblanceLib(t_.n_, cols, M, D, 1, code, nullptr, 0.0, 0.0, 0, false);
  }
}

void PermutationTest::Worker::PooledDistances(int cols, double** belonging, Dim2<double>& whole,
                                              const IterationDistances& D,
                                              const WeightedProductFactor& known, bool distances) {
  // The tests run from cheap to costly, and the last one does the work itself. If BlockDistances
  // gives up, D is left partly built and the general path below writes it anew.
  if (distances && blockDistances_ &&
      w0Rows_->ColumnsApply(in().nOTUs, sample_->poolColumnWeights, known) &&
      BlockDistances(cols, belonging, D))
    return;
  // Once made, the whole matrix is kept for later fallbacks, but the next iteration still tries
  // the blocks first.
  if (whole.get() == nullptr) whole.reset(t_.n_, cols);
  PooledProduct(cols, belonging, whole, known);
  if (distances) Distances(cols, whole, D, sample_->reseCode, LowerTriangleRead());
}

bool PermutationTest::Worker::BlockDistances(int cols, double** belonging,
                                             const IterationDistances& D) {
  const int n = t_.n_;
  constexpr int kBlock = PreparedWeightRows::kColumnBlock;
  double* columns = blockColumns_;
  // A squared Euclidean distance is a sum over columns, so it can be gathered block by block.
  // Start, the Add calls and Finish must keep this order.
  EuclideanBlocksStart(n, D);
  for (int j0 = 0; j0 < cols; j0 += kBlock) {
    // The last block may be narrower: if kBlock were 8, 19 columns would go as 8, 8 and 3.
    const int width = cols - j0 < kBlock ? cols - j0 : kBlock;
    w0Rows_->ProductColumns(belonging, in().restrictRaoWithinOpt, sample_->poolColumnWeights, j0,
                            width, columns);
    // A product cell equal to the missing-value code would be left out of
    // the distances: the whole product then takes the general form.
    const long long cells = static_cast<long long>(width) * n;
    // Only width * n cells are examined, since after a narrow last block the rest of the buffer
    // still holds values of the block before.
    for (long long c = 0; c < cells; ++c)
      if (columns[c] == MissingValue) return false;
    EuclideanBlocksAdd(n, width, columns, D);
  }
  EuclideanBlocksFinish(n, D);
  if (LowerTriangleRead()) UpperToLowerMatrix(n, D);
  return true;
}

void PermutationTest::Worker::TraitPart(const int* l) {
  const int n = t_.n_, nch = in().nch;
  if (!t_.Site()) {
    // Brnd_ is an array of row pointers into B, so shuffling the taxa moves pointers and copies no
    // trait values.
    PermuteRowViews(in().nOTUs, in().B, Brnd_, l);
    // A failed product becomes all NaN; otherwise the values of the previous iteration would pass
    // for this one's.
    if (MatrixProdSelectMV_Adjust_Weight(*wRows_, in().nOTUs, nch, Brnd_, Trnd_, in().chSelect,
                                         t_.bKnown_) != 0)
      FillMatrix(n, nch, Trnd_, kNaN);
    // Scaling has to precede the distances, which are taken from the scaled traits.
    ScaleT(Trnd_);
    if (t_.DistancesNeeded())
      Distances(nch, Trnd_, DTrnd_, sample_->reseCodeT, LowerTriangleRead());
  } else {
    // Here the sample's finished T is only reordered, with neither a new product nor another
    // scaling.
    PermuteRows(n, nch, sample_->T, Trnd_, l);
    // Under the pseudo-F test the sample's DT ends holding single-trait
    // distances; there the permuted distances are computed afresh.
    if (in().opt_ro == 1)
      PermuteDistances(n, sample_->DT, DTrnd_, l);
    else if (in().opt_ro == 5)
      Distances(nch, Trnd_, DTrnd_, sample_->reseCodeT, LowerTriangleRead());
  }
}

void PermutationTest::Worker::PooledPart(const int* l) {
  const int n = t_.n_;
  const bool phyl = t_.Phylogeny();
  if (!t_.Site()) {
    PermuteRowViews(in().nOTUs, in().U, Urnd_, l);
    // The distances of X are asked for in every taxa shuffle because RaoPart finds nearest
    // neighbours in them; those of P depend on DistancesNeeded().
    PooledDistances(in().nPFT, Urnd_, Xrnd_, DXrnd_, t_.uCheck_, true);
    if (phyl) {
      PermuteRowViews(in().nOTUs, in().Q, Qrnd_, l);
      PooledDistances(in().nTaxa, Qrnd_, Prnd_, DPrnd_, t_.qCheck_, t_.DistancesNeeded());
    }
  } else {
    // The resemblance between two permuted communities is that of the two
    // communities themselves.
    PermuteRows(n, in().nPFT, sample_->X, Xrnd_, l);
    // If l begins 3, 1, the cell for the first two rows takes the sample's distance between
    // communities 3 and 1.
    PermuteDistances(n, sample_->DX, DXrnd_, l);
    if (phyl) {
      PermuteRows(n, in().nTaxa, sample_->P, Prnd_, l);
      if (t_.DistancesNeeded()) PermuteDistances(n, sample_->DP, DPrnd_, l);
    }
  }
}

void PermutationTest::Worker::RaoPart(const int* l) {
  const int n = t_.n_, nOTUs = in().nOTUs;
  const bool phyl = t_.Phylogeny();
  if (!t_.Site()) {
    // Under bootstrap resampling every iteration has a sample of its own, so
    // preparing its communities for the Rao entropy costs more than the
    // entropy from the permuted similarities itself (the same bits either
    // way); otherwise the prepared form, and the permuted Sb only for the
    // random-data file.
    const bool direct = boot_ != nullptr;
    // Uses the same condition as the constructor's allocation of Srnd_, so the two must change
    // together.
    if (printing_ || direct) PermuteSquare(nOTUs, in().Sb, Srnd_, l);
    if (direct)
      RaoIndex_Weight_Matrix(n, nOTUs, in().W, Srnd_, raoVec_, false, in().sqrtDissimOpt_RaoTraits,
                             in().weight_OTUs, in().restrictRaoWithinOpt, sample_->raoUnitSum,
                             raoWork_);
    else
      raoB_->Compute(l, raoVec_, raoWork_);
    // raoVec_ is used again for the phylogenetic entropy below, so these values must be copied out
    // first.
    for (int i = 0; i < n; ++i) Rrnd_[i][0] = raoVec_[i];
    if (phyl) {
      if (printing_ || direct) PermuteSquare(nOTUs, in().Sf, Sf_rnd_, l);
      if (in().F != nullptr) PermuteRowViews(nOTUs, in().F, Frnd_, l);
      if (direct)
        RaoIndex_Weight_Matrix(n, nOTUs, in().W, Sf_rnd_, raoVec_, in().SfIsDissimilarity,
                               in().sqrtDissimOpt_RaoPhyl, in().weight_OTUs,
                               in().restrictRaoWithinOpt, sample_->raoUnitSum, raoWork_);
      else
        raoF_->Compute(l, raoVec_, raoWork_);
      for (int i = 0; i < n; ++i) Rf_rnd_[i][0] = raoVec_[i];
    }
    // The neighbour lists come from DE and are fixed for the sample; only the DX values looked up
    // through them change. The form called must match how DXrnd_ is stored.
    if (DXrnd_.upperOnly())
      sides_->neighbours.ApplyUpper(n, DXrnd_, nncrdVec_);
    else
      sides_->neighbours.Apply(n, DXrnd_, nncrdVec_);
    for (int i = 0; i < n; ++i) nncrdCol_[i][0] = nncrdVec_[i];
    // Vn_ receives the residuals of the neighbour values on the sample's richnessColumn. That
    // column needs no permuting: this shuffle reorders the taxa's attributes and leaves W as it
    // is.
    Regression_ResidualsSelect(n, 1, 1, nncrdCol_, sample_->richnessColumn, Vn_, nullptr,
                               regWork_);
    if (t_.DistancesNeeded()) {
      AbsoluteDifferences(Rrnd_, DRrnd_);
      AbsoluteDifferences(Vn_, DVn_);
      if (phyl) AbsoluteDifferences(Rf_rnd_, DRf_rnd_);
    }
  } else {
    // The list is 1-based, so l[i] = 4 reads row 3. R, V and Rf belong to a community and simply
    // move with it, with no entropy, neighbour or residual step repeated.
    for (int i = 0; i < n; ++i) {
      Rrnd_[i][0] = sample_->R[l[i] - 1][0];
      Vn_[i][0] = sample_->V[l[i] - 1][0];
      if (phyl) Rf_rnd_[i][0] = sample_->Rf[l[i] - 1][0];
    }
    if (t_.DistancesNeeded()) {
      PermuteDistances(n, sample_->DR, DRrnd_, l);
      PermuteDistances(n, sample_->DV, DVn_, l);
      if (phyl) PermuteDistances(n, sample_->DRf, DRf_rnd_, l);
    }
  }
}

void PermutationTest::Worker::CorrelationNulls(const int* l) {
  const int nch = in().nch, nPFT = in().nPFT, nTaxa = in().nTaxa;
  const bool om = in().oneMatrixPermPartialCorr;
  const FunctionalPhyl_Stats_Lib_Input& w = *sample_;
  const double* o = w.stat;  // the current sample
  double* s = null_;
  double** T = Trnd_;
  double** X = Xrnd_;
  double** R = Rrnd_;
  // The names ending in c are the second matrices of the correlations among X, T and R: the
  // sample's own under OM, where only the first matrix is permuted, and the permuted ones
  // otherwise.
  double** Tc = om ? w.T.get() : T;
  double** DTc = om ? w.DT.get() : DTrnd_.get();
  double** Rc = om ? w.R.get() : R;
  double** DRc = om ? w.DR.get() : DRrnd_.get();
  if (t_.DistancesNeeded()) {
    // Each permuted matrix once for every correlation that reads it.
    const int n = t_.n_;
    const char kind = t_.kind_;
    const bool square = in().squareDistMatrixOpt;
    dx_.Prepare(n, DXrnd_, kind, square);
    dt_.Prepare(n, DTrnd_, kind, square);
    dr_.Prepare(n, DRrnd_, kind, square);
    dv_.Prepare(n, DVn_, kind, square);
    if (t_.Phylogeny()) {
      dp_.Prepare(n, DPrnd_, kind, square);
      drf_.Prepare(n, DRf_rnd_, kind, square);
    }
  }
  // Must be cleared before the first Batch. Stored results are found by the addresses of matrix
  // and side, which stay the same between iterations, so old entries would be returned as current.
  nBatched_ = 0;
  if (dx_.Prepared()) {
    const bool partials = t_.FirstOrderPartials() && t_.Phylogeny();
    const PreparedSecondMatrix* none = nullptr;
    // The lists affect speed alone: Batch skips null or unprepared sides, and Side computes a pair
    // that it does not find stored.
    Batch(dt_, {&sides_->e, &sides_->y, om ? &sides_->r : none, partials ? &sides_->p : none});
    Batch(dx_, {&sides_->e, &sides_->y, om ? &sides_->t : none, om ? &sides_->r : none,
                partials ? &sides_->p : none});
    Batch(dr_, {&sides_->e, &sides_->y});
    Batch(dv_, {&sides_->e, &sides_->y});
    if (t_.Phylogeny()) {
      Batch(dp_, {&sides_->e, &sides_->t, &sides_->x});
      Batch(drf_, {&sides_->e});
    }
  }

  // The simple correlations come first because the partial ones further down are built from these
  // slots.
  s[kStatTE] = CorrE(nch, T, DTrnd_, dt_);
  s[kStatTY] = CorrY(nch, T, DTrnd_, dt_);
  s[kStatXE] = CorrE(nPFT, X, DXrnd_, dx_);
  s[kStatXY] = CorrY(nPFT, X, DXrnd_, dx_);
  // Under OM the sample's T and R are the fixed sides.
  s[kStatXT] = om ? Fixed(sides_->t, DXrnd_, dx_, [&] { return Corr(nPFT, nch, X, Tc, DXrnd_, DTc); })
                  : Both(dx_, dt_, [&] { return Corr(nPFT, nch, X, Tc, DXrnd_, DTc); });
  s[kStatXR] = om ? Fixed(sides_->r, DXrnd_, dx_, [&] { return Corr(nPFT, 1, X, Rc, DXrnd_, DRc); })
                  : Both(dx_, dr_, [&] { return Corr(nPFT, 1, X, Rc, DXrnd_, DRc); });
  s[kStatTR] = om ? Fixed(sides_->r, DTrnd_, dt_, [&] { return Corr(nch, 1, T, Rc, DTrnd_, DRc); })
                  : Both(dt_, dr_, [&] { return Corr(nch, 1, T, Rc, DTrnd_, DRc); });
  s[kStatRE] = CorrE(1, R, DRrnd_, dr_);
  s[kStatRY] = CorrY(1, R, DRrnd_, dr_);
  s[kStatVE] = CorrE(1, Vn_, DVn_, dv_);
  s[kStatVY] = CorrY(1, Vn_, DVn_, dv_);
  // Here P is fixed and T or X is permuted, the reverse of PT and PX below. They are not reported
  // and serve only as terms of the partials that control for P.
  double pot = 0, pox = 0;
  if (t_.Phylogeny()) {
    double** P = Prnd_;
    s[kStatPE] = CorrE(nTaxa, P, DPrnd_, dp_);
    // P is permuted against the sample's own T and X, whether or not OM is set.
    s[kStatPT] =
        Fixed(sides_->t, DPrnd_, dp_, [&] { return Corr(nTaxa, nch, P, w.T, DPrnd_, w.DT); });
    s[kStatPX] =
        Fixed(sides_->x, DPrnd_, dp_, [&] { return Corr(nTaxa, nPFT, P, w.X, DPrnd_, w.DX); });
    s[kStatFE] = CorrE(1, Rf_rnd_, DRf_rnd_, drf_);
    if (t_.FirstOrderPartials()) {
      // The sample's P is the first matrix: the correlation is symmetric in
      // its two matrices, bit for bit, so its prepared side serves.
      pot = Fixed(sides_->p, DTrnd_, dt_, [&] { return Corr(nTaxa, nch, w.P, T, w.DP, DTrnd_); });
      pox = Fixed(sides_->p, DXrnd_, dx_, [&] { return Corr(nTaxa, nPFT, w.P, X, w.DP, DXrnd_); });
    }
    // BF compares taxa by traits and by phylogeny. Reordering communities does not alter it, so it
    // has no null value here.
    if (t_.Site()) {
      s[kStatBF] = kNaN;
    } else {
      // Sb as the prepared side, by the same symmetry.
      double bf = t_.sbSide_.Prepared()
                      ? t_.sbSide_.CorrelatePermuted(in().nOTUs, in().Sf, l, corrWork_)
                      : MatrixCorrelationLib(in().nOTUs, nch, in().nDims, w.Bn, Frnd_, in().Sb,
                                             Sf_rnd_, in().squareDistMatrixOpt, t_.kind_,
                                             corrWork_);
      // The sign rule of the observed BF.
      if (in().SfIsDissimilarity && (t_.kind_ == 'm' || t_.kind_ == 'r')) bf = -bf;
      s[kStatBF] = bf;
    }
  }

  if (t_.FirstOrderPartials()) {
    // Kc: the sample's value under OM, else the null value.
    auto c = [&](WorkStatistic k, double nullValue) { return om ? o[k] : nullValue; };
    // The arguments are the pair of interest, then each of its members with the controlled matrix.
    // By the usual first-order formula 0.5, 0.4 and 0.3 would give 0.38 / sqrt(0.84 x 0.91), about
    // 0.43.
    s[kStatXE_T] = PartialCorrelation(s[kStatXE], s[kStatXT], c(kStatTE, s[kStatTE]));
    s[kStatXY_T] = PartialCorrelation(s[kStatXY], s[kStatXT], c(kStatTY, s[kStatTY]));
    s[kStatXE_R] = PartialCorrelation(s[kStatXE], s[kStatXR], c(kStatRE, s[kStatRE]));
    s[kStatXT_R] = PartialCorrelation(s[kStatXT], s[kStatXR], c(kStatTR, s[kStatTR]));
    s[kStatTE_R] = PartialCorrelation(s[kStatTE], s[kStatTR], s[kStatRE]);
    // A second-order partial is the same formula applied to three partials that already control
    // for R, so XE_R, XT_R and TE_R must be set before it.
    s[kStatXE_TR] = PartialCorrelation(s[kStatXE_R], s[kStatXT_R], c(kStatTE_R, s[kStatTE_R]));
    s[kStatXY_R] = PartialCorrelation(s[kStatXY], s[kStatXR], c(kStatRY, s[kStatRY]));
    s[kStatTY_R] = PartialCorrelation(s[kStatTY], s[kStatTR], s[kStatRY]);
    s[kStatXY_TR] = PartialCorrelation(s[kStatXY_R], s[kStatXT_R], c(kStatTY_R, s[kStatTY_R]));
    if (t_.Phylogeny()) {
      // Only P is permuted in this statistic, so the T and E term is the observed one even without
      // OM. The same reasoning gives the observed terms in the four lines after it.
      s[kStatPE_T] = PartialCorrelation(s[kStatPE], s[kStatPT], o[kStatTE]);
      s[kStatPE_X] = PartialCorrelation(s[kStatPE], s[kStatPX], o[kStatXE]);
      s[kStatTE_P] = PartialCorrelation(s[kStatTE], pot, o[kStatPE]);
      s[kStatXE_P] = PartialCorrelation(s[kStatXE], pox, o[kStatPE]);
      s[kStatPX_T] = PartialCorrelation(s[kStatPX], s[kStatPT], o[kStatXT]);
      // In XT_P the T is the sample's under OM, which calls for the observed PT; otherwise T was
      // permuted and pot, its correlation with the fixed P, is the matching term.
      const double ptc = om ? o[kStatPT] : pot;
      s[kStatXT_P] = PartialCorrelation(s[kStatXT], pox, ptc);
      s[kStatXE_TP] = PartialCorrelation(s[kStatXE_P], c(kStatTE_P, s[kStatTE_P]), s[kStatXT_P]);
    }
  } else if (in().opt_ro == 2) {
    // This measure controls for whole matrices, not for correlations already found. Blocks named
    // Star follow the OM choice, while the Obs blocks are always the sample's.
    const CovariateBlock tStar{nch, in().chSelect, Tc};
    const CovariateBlock rStar{1, nullptr, Rc};
    const CovariateBlock tObs{nch, in().chSelect, w.T};
    const CovariateBlock tr[2] = {tStar, rStar};
    s[kStatXE_T] = PmcE(nPFT, X, {&tStar, 1});
    s[kStatXY_T] = Pmc(nPFT, in().nOTUs, X, in().Y, {&tStar, 1});
    // Passing both blocks controls for T and R together, in place of the stepwise partials of the
    // other branch.
    s[kStatXE_TR] = PmcE(nPFT, X, tr);
    s[kStatXY_TR] = Pmc(nPFT, in().nOTUs, X, in().Y, tr);
    if (t_.Phylogeny()) {
      double** P = Prnd_;
      const CovariateBlock xObs{nPFT, nullptr, w.X};
      const CovariateBlock pObs{nTaxa, nullptr, w.P};
      const CovariateBlock tp[2] = {tStar, pObs};
      s[kStatPE_T] = PmcE(nTaxa, P, {&tObs, 1});
      s[kStatPE_X] = PmcE(nTaxa, P, {&xObs, 1});
      s[kStatTE_P] = PmcE(nch, T, {&pObs, 1});
      s[kStatXE_P] = PmcE(nPFT, X, {&pObs, 1});
      s[kStatPX_T] = Pmc(nTaxa, nPFT, P, w.X, {&tObs, 1});
      s[kStatXE_TP] = PmcE(nPFT, X, tp);
    }
  }
}

void PermutationTest::Worker::Batch(const PreparedMatrix& A,
                                    std::initializer_list<const PreparedSecondMatrix*> used) {
  if (!A.Prepared()) return;
  const PreparedSecondMatrix* sides[8] = {};
  double r[8] = {};
  int count = 0;
  // Two limits guard the arrays: 8 sides in a call and 32 results in an iteration. The longest
  // list in use has 5 sides and all lists together at most 17; a side beyond a limit would be
  // computed by Side instead.
  for (const PreparedSecondMatrix* side : used)
    if (side != nullptr && side->Prepared() && count < 8 && nBatched_ + count < kMaxBatched)
      sides[count++] = side;
  CorrelateSides(A, sides, count, r, corrWork_);
  for (int k = 0; k < count; ++k) batched_[nBatched_++] = {&A, sides[k], r[k]};
}

// Slots that CorrelationNulls does not write under the current options keep their initial zero, so
// tallied_, and not the value, decides what is counted.
void PermutationTest::Worker::CountCorrelations(IterationOutcome& out) {
  const double* cur = sample_->stat;
  for (const ReportedStatistic& s : kReportedStatistics)
    if (t_.tallied_[s.orderB]) out.Add(s.orderB, null_[s.slot], cur[s.slot]);
}

void PermutationTest::Worker::PseudoFNulls(IterationOutcome& out) {
  const FunctionalResultTargets& cur = *current_;
  const int nEnv = in().nEnv;
  // This must precede the trait loop, which overwrites DTrnd_. PseudoF is the between part over
  // the rest: qb = 6 and qt = 10 give 6 / 4 = 1.5.
  for (int v = 0; v < nEnv; ++v) out.Add(t_.tFT_.index(0, v), PseudoF(DTrnd_, v), cur.anovaFT[v]);
  for (int j = 0; j < in().nch; ++j) {
    if (in().chSelect[j] != 1) continue;
    // The trait number is 1-based, hence j + 1. After the loop DTrnd_ holds the distances of the
    // last selected trait, no longer those of all traits.
    EucliDistMVSelectOne(t_.n_, in().nch, Trnd_, DTrnd_, j + 1);
    for (int v = 0; v < nEnv; ++v)
      out.Add(t_.tFTtrait_.index(v, j), PseudoF(DTrnd_, v), cur.anovaFTtrait[v][j]);
  }
  for (int v = 0; v < nEnv; ++v) out.Add(t_.tFX_.index(0, v), PseudoF(DXrnd_, v), cur.anovaFX[v]);
  if (t_.Phylogeny())
    for (int v = 0; v < nEnv; ++v)
      out.Add(t_.tFP_.index(0, v), PseudoF(DPrnd_, v), cur.anovaFP[v]);
  for (int v = 0; v < nEnv; ++v) out.Add(t_.tFR_.index(0, v), PseudoF(DRrnd_, v), cur.anovaFR[v]);
  if (t_.Phylogeny())
    for (int v = 0; v < nEnv; ++v)
      out.Add(t_.tFRf_.index(0, v), PseudoF(DRf_rnd_, v), cur.anovaFRf[v]);
}

void PermutationTest::Worker::RegressionNulls(IterationOutcome& out) {
  const FunctionalResultTargets& cur = *current_;
  // Without result arrays there are no observed values to compare with, so the outcome stays
  // empty.
  if (cur.regrR2 == nullptr || cur.regrCoef == nullptr) return;
  const int n = t_.n_, nch = in().nch, nY = RegressionResponseCount(in());
  // The Rao values join the traits as extra responses, so one regression on E serves them all.
  // RaoPart must have filled them for this iteration.
  for (int i = 0; i < n; ++i) {
    Trnd_[i][nch] = Rrnd_[i][0];
    if (t_.Phylogeny()) Trnd_[i][nch + 1] = Rf_rnd_[i][0];
  }
  regression(n, nY, in().nEnv, Trnd_, in().E, coefN_, b0N_, fittedN_, r2N_, totalSSN_, regWork_);
  // Each response gives one R2 pair and one coefficient pair per environmental variable;
  // coefficients are indexed by variable first, then response.
  for (int c = 0; c < nY; ++c) {
    out.Add(t_.tR2_.index(0, c), r2N_[c], cur.regrR2[c]);
    for (int v = 0; v < in().nEnv; ++v)
      out.Add(t_.tCoef_.index(v, c), coefN_[v][c], cur.regrCoef[v][c]);
  }
}

}  // namespace permutation_parts
