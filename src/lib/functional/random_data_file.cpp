/*
 * Prints the working data of the permutation test as headed, tab-separated text. Two entry points
 * share one scheme: take the stream from in.rndDataFile, return at once if it is null, print, then
 * check the stream once at the end. Sizes and options come from the test record, values from the
 * work record or from the iteration's pointers, and no shape is checked here, so both sides must
 * agree beforehand. The matrices are read as they stand at the call, so a block has to be written
 * after its data are filled and before the next pass or iteration refills them.
 */
#include "lib/functional/random_data_file.h"

#include "lib/core/fatal.h"
#include "lib/core/file_errors.h"
#include "lib/core/printers.h"

namespace {

// Applies to the matrices alone. The single statistics go through a plain %g, whose default is
// also six significant digits, so a change to this constant would leave them as they are.
constexpr int kDigits = kRandomDataDigits;

void Matrix(FILE* f, int rows, int cols, double** M) { PrintMatrixTab(f, rows, cols, M, kDigits); }

// A resemblance matrix is symmetric, so the lower half with its diagonal loses nothing: for n = 3
// the rows hold 1, 2 and 3 values.
void LowerHalf(FILE* f, int n, double** M) { PrintLowerHalfMatrixTab(f, n, M, kDigits); }

// A one-column matrix (n x 1) as one row.
void ColumnAsRow(FILE* f, int n, double** M) { PrintMatrixTab_T(f, n, 1, M, kDigits); }

// The entries are printed as stored, 1-based: a 3 in first place means that row 1 of the permuted
// matrix came from original row 3.
void Perm(FILE* f, int n, const int* perm) { PrintVectorTab(f, n, perm); }

// The results of the single fputs and fprintf calls are not tested. The error flag of a C stream
// stays set once raised, which lets one check at the end of a block stand for the writes before
// it.
void CheckWritten(FILE* f) {
  CheckStreamWritten(f);
}

// Mixes both records: B, W, DE, E and U are the caller's input, while T, DT and the statistics are
// results of the pass. Those results must be in place before the call.
void ObservedBlock1(FILE* f, const PermTest_FunctionalPhyl_Correl_Input& in,
                    const FunctionalPhyl_Stats_Lib_Input& work) {
  const int n = in.nCommunities;
  std::fputs("\nPERMUTATION TEST FOR CORRELATIONS ro(XE), ro(TE) AND ro(RE), AND PARTIAL "
             "CORRELATIONS ro(XE.T), ro(XE.TR)\n",
             f);
  std::fputs("INTERMEDIATE RESULTS\n", f);
  std::fputs("\nObserved trait matrix (B):\n", f);
  Matrix(f, in.nOTUs, in.nch, in.B);
  std::fprintf(f, "\nMatrix W (%d communities by %d OTUs):\n", n, in.nOTUs);
  Matrix(f, n, in.nOTUs, in.W);
  std::fprintf(f,
               "\n\nMatrix T (comunity weighted means traits in %d communities by %d traits) "
               "computed after B (T = W x B):\n",
               n, in.nch);
  // work.T is allocated with nch + 2 columns. Passing nch keeps the trailing columns, which serve
  // the regression, out of the print.
  Matrix(f, n, in.nch, work.T);
  // Under opt_ro 4 or 5 neither branch runs, so the block goes from T straight to U and prints no
  // TE value.
  if (in.opt_ro == 1) {
    std::fprintf(f,
                 "\nResemblance matrix DT between %d communities (based on matrix T of traits "
                 "by communities):\n",
                 n);
    LowerHalf(f, n, work.DT);
    std::fprintf(f,
                 "\nResemblance matrix DE between %d communities (based on matrix E of "
                 "ecological variables by communities):\n",
                 n);
    LowerHalf(f, n, in.DE);
    std::fprintf(f, "\nMatrix correlation between DT and DE:\t%g\n", work.stat[kStatTE]);
  } else if (in.opt_ro == 2 || in.opt_ro == 3) {
    std::fputs("\nMatrix E of communities by ecological variables):\n", f);
    Matrix(f, n, in.nEnv, in.E);
    // One slot, kStatTE, holds the T to E statistic whichever measure was chosen; opt_ro changes
    // the wording and not the place it is read from.
    if (in.opt_ro == 2)
      std::fprintf(f, "\nProcrustes correlation between T and E:\t%g\n", work.stat[kStatTE]);
    else
      std::fprintf(f, "\nRV coefficient between T and E:\t%g\n", work.stat[kStatTE]);
  }
  std::fputs("\nObserved belonging matrix (U):\n", f);
  Matrix(f, in.nOTUs, in.nPFT, in.U);
  std::fprintf(f, "\nObserved ro(XT)=\t%g\n", work.stat[kStatXT]);
  std::fprintf(f, "Observed ro(XE)=\t%g\n", work.stat[kStatXE]);
  std::fprintf(f, "Observed ro(XE.T)=\t%g\n", work.stat[kStatXE_T]);
}

// Relies on the Rao entropies, the nearest-neighbour distances and their residuals being computed
// already, which is why it is separate from block 1.
void ObservedBlock2(FILE* f, const PermTest_FunctionalPhyl_Correl_Input& in,
                    const FunctionalPhyl_Stats_Lib_Input& work) {
  const int n = in.nCommunities;
  // The work record also allocates DR and DV under opt_ro 5, but they are printed for the matrix
  // correlation alone.
  const bool resemblance = in.opt_ro == 1;
  std::fputs("\nObserved similarity matrix (Sb) between OTUs, based on the traits:\n:", f);
  Matrix(f, in.nOTUs, in.nOTUs, in.Sb);
  std::fprintf(f, "\n\nRao entropy vector R (%d communities) computed after Sb:\n", n);
  ColumnAsRow(f, n, work.R);
  if (resemblance) {
    std::fputs("\nResemblance matrix DR comparing communities based on their Rao entropy: \n", f);
    LowerHalf(f, n, work.DR);
  }
  std::fputs("\n", f);

  std::fprintf(f,
               "\n\nCommunity contribution to beta diversity (NNCRD: Nearest-Neighbour "
               "Cross-Referenced Distance based on X (target) referenced on E) (%d communities "
               "in vector V):\n",
               n);
  // nncrd is stored as 1 x n and prints as a row directly, whereas V below is n x 1 and needs the
  // transposing printer. Swapping the two calls would index rows that do not exist.
  Matrix(f, 1, n, work.nncrd);
  std::fprintf(f,
               "\n\nResiduals of community contribution to beta diversity (NNCRD: "
               "Nearest-Neighbour Cross-Referenced Distance based on X (target) referenced on E) "
               "after controlling for OTU richness (%d communities in vector V):\n",
               n);
  ColumnAsRow(f, n, work.V);
  if (resemblance) {
    std::fputs("\nResemblance matrix DV comparing communities based on their NNCRD: \n", f);
    LowerHalf(f, n, work.DV);
  }
  std::fputs("\n", f);

  // Without the phylogeny Rf and DRf are never allocated, so the function must leave before it
  // reaches them.
  if (!in.includePhylogeny) return;
  // The cells of Sf are printed unchanged in both cases; the flag selects the heading that tells a
  // reader whether large values mean far apart or alike.
  if (in.SfIsDissimilarity)
    std::fputs("\nObserved dissimilarity matrix (Sf) in the range 0-1 between OTUs, based on the "
               "phylogeny:\n:",
               f);
  else
    std::fputs("\nObserved similarity matrix (Sf) in the range 0-1 between OTUs, based on the "
               "phylogeny:\n:",
               f);
  Matrix(f, in.nOTUs, in.nOTUs, in.Sf);
  std::fprintf(f, "\n\nRao entropy vector R (%d communities) computed after Sf:\n", n);
  ColumnAsRow(f, n, work.Rf);
  if (resemblance) {
    std::fputs("\nResemblance matrix DRaoPhyl comparing communities after based on their Rao "
               "entropy using phylogenetic distances: \n",
               f);
    LowerHalf(f, n, work.DRf);
  }
  std::fputs("\n", f);
}

}  // namespace

// Dispatches on the block number after the null check. A number other than 1 or 2 prints nothing
// but still has the stream checked.
void WriteObservedRandomDataBlock(int block, const PermTest_FunctionalPhyl_Correl_Input& in,
                                  const FunctionalPhyl_Stats_Lib_Input& work) {
  FILE* f = in.rndDataFile;
  if (f == nullptr) return;
  if (block == 1)
    ObservedBlock1(f, in, work);
  else if (block == 2)
    ObservedBlock2(f, in, work);
  CheckWritten(f);
}

// Prints one iteration from d in a fixed sequence of blocks. The shuffle decides which source
// matrix is shown: the taxa shuffle prints the permuted OTU matrix and then the community matrix
// derived from it, the site shuffle the community matrix alone.
void WriteIterationRandomDataBlocks(int it, const PermTest_FunctionalPhyl_Correl_Input& in,
                                    const RandomDataIteration& d) {
  FILE* f = in.rndDataFile;
  if (f == nullptr) return;
  const int n = in.nCommunities;
  const bool site = in.optTaxaSiteShuffle == 's';
  // The list covers what is shuffled. With 10 communities and 40 OTUs it has 10 entries under the
  // site shuffle and 40 under the taxa shuffle, and the same list is printed in every block.
  const int nPerm = site ? n : in.nOTUs;
  const bool resemblance = in.opt_ro == 1;
  // Both arrays are indexed by WorkStatistic slot, not by order A or order B: index 0 is TE here,
  // while position 0 of order A is XE.
  const double* s = d.nullStat;
  const double* c = d.count;

  // T block.
  if (!site) {
    std::fprintf(f, "\n\nITERATION\t%d\n", it);
    std::fputs("Permuted trait matrix (Brnd):\n", f);
    // Read in this branch alone, so Brnd may stay null under the site shuffle. The same holds for
    // Urnd, Qrnd, Srnd and Sf_rnd below.
    Matrix(f, in.nOTUs, in.nch, d.Brnd);
    std::fputs("\nOrder of original OTUs in permuted traits matrix Brnd:\t", f);
    Perm(f, nPerm, d.perm);
    std::fprintf(f,
                 "\n\nMatrix Trnd (%d communities by %d traits) generated after Brnd (Trnd = W x "
                 "Brnd):\n",
                 n, in.nch);
  } else {
    std::fputs("\nOrder of original communities in permuted traits matrix Trnd:\t", f);
    Perm(f, nPerm, d.perm);
    std::fprintf(f, "\n\nMatrix Trnd (%d communities by %d traits) permuted by site shuffle:\n", n,
                 in.nch);
  }
  // Common to both shuffles, since only the headings differ. Trnd is wider than nch, and the extra
  // columns are left out as in the observed block.
  Matrix(f, n, in.nch, d.Trnd);
  if (resemblance) {
    std::fprintf(f, "\nResemblance matrix DT between %d communities:\n", n);
    LowerHalf(f, n, d.DTrnd);
  }
  std::fprintf(f, "\nIteration %d\tRandom ro(TE) =\t%g\tCummulative frequency for ro(TE)=%g\n", it,
               s[kStatTE], c[kStatTE]);

  // X block.
  std::fprintf(f, "\n\nITERATION\t%d\n", it);
  if (!site) {
    std::fputs("Permuted belonging matrix (Urnd) based on traits:\n", f);
    Matrix(f, in.nOTUs, in.nPFT, d.Urnd);
    std::fputs("\nOrder of original OTUs in permuted belongin matrix Urnd:\t", f);
    Perm(f, nPerm, d.perm);
    std::fprintf(f,
                 "\n\nMatrix Xrnd (%d communities by %d PFTs) generated after Urnd (Xrnd = W x "
                 "Urnd):\n",
                 n, in.nPFT);
  } else {
    std::fputs("\nOrder of original communities in permuted matrix Xrnd:\t", f);
    Perm(f, nPerm, d.perm);
    std::fprintf(f, "\n\nMatrix Xrnd (%d communities by %d PFTs) generated by site shuffle:\n", n,
                 in.nPFT);
  }
  Matrix(f, n, in.nPFT, d.Xrnd);
  if (resemblance) {
    std::fprintf(f, "\nResemblance matrix DX between %d communities:\n", n);
    LowerHalf(f, n, d.DXrnd);
  }
  // XT is printed without a frequency because it is an intermediate slot with no row in
  // kReportedStatistics; XE and XE.T are reported statistics.
  std::fprintf(f,
               "\nIteration %d\tRandom ro(XT) =\t%g\tRandom ro(XE) =\t%g\tRandom ro(XE.T) =\t%g\t"
               "Cummulative frequency for ro(XE)=%g\tCummulative frequency for ro(XE.T)=%g\n",
               it, s[kStatXT], s[kStatXE], s[kStatXE_T], c[kStatXE], c[kStatXE_T]);

  // P block.
  if (in.includePhylogeny) {
    if (!site) {
      std::fputs("Permuted belonging matrix (Qrnd) based on phylogeny:\n", f);
      Matrix(f, in.nOTUs, in.nTaxa, d.Qrnd);
      std::fputs("\nOrder of original OTUs in permuted belongin matrix Qrnd:\t", f);
      Perm(f, nPerm, d.perm);
      std::fprintf(f,
                   "\n\nMatrix Prnd (%d communities by %d taxa) generated after Qrnd (Prnd = W x "
                   "Qrnd):\n",
                   n, in.nTaxa);
    } else {
      std::fprintf(f, "\n\nITERATION\t%d\n", it);
      std::fputs("\nOrder of original communities in permuted matrix Prnd:\t", f);
      Perm(f, nPerm, d.perm);
      std::fprintf(f, "\n\nMatrix Prnd (%d communities by %d taxa) generated site shuffle:\n", n,
                   in.nTaxa);
    }
    // Prnd is n x nTaxa under either shuffle. It is touched only inside the phylogeny test, so P,
    // Q and DP pointers may be null without it.
    Matrix(f, n, in.nTaxa, d.Prnd);
    if (resemblance) {
      std::fprintf(f, "\nResemblance matrix DP between %d communities:\n", n);
      LowerHalf(f, n, d.DPrnd);
    }
    // After the iteration number the arguments run in pairs, null value then count, for nine
    // statistics. The compiler cannot tell a swapped pair from a right one, so format and list
    // have to be edited together.
    std::fprintf(f,
                 "\nIteration %d\tRandom values and cummulative frequencies for the following:\n"
                 " ro(PE) =\t%g\t%g\nRandom ro(PT) =\t%g\t%g\nRandom ro(PX) =\t%g\t%g\n"
                 "Random ro(PX.T) =\t%g\t%g\nRandom ro(TE.P) =\t%g\t%g\nRandom ro(XE.P) =\t%g\t%g\n"
                 "Random ro(XE.TP) =\t%g\t%g\nRandom ro(PE.T) =\t%g\t%g\n"
                 "Random ro(PE.X) =\t%g\t%g\n",
                 it, s[kStatPE], c[kStatPE], s[kStatPT], c[kStatPT], s[kStatPX], c[kStatPX],
                 s[kStatPX_T], c[kStatPX_T], s[kStatTE_P], c[kStatTE_P], s[kStatXE_P],
                 c[kStatXE_P], s[kStatXE_TP], c[kStatXE_TP], s[kStatPE_T], c[kStatPE_T],
                 s[kStatPE_X], c[kStatPE_X]);
  }

  // R block.
  std::fprintf(f, "\n\nITERATION\t%d\n", it);
  if (!site) {
    std::fputs("Permuted similarity matrix (Srnd):\n", f);
    Matrix(f, in.nOTUs, in.nOTUs, d.Srnd);
    std::fputs("\nOrder of original OTUs in permuted similarity matrix Srnd:\t", f);
    Perm(f, nPerm, d.perm);
    std::fprintf(f, "\n\nRao entropy vector Rrnd (%d communities) generated after Srnd:\n", n);
  } else {
    std::fputs("\nOrder of original OTUs in permuted Rao diversity vector:\t", f);
    Perm(f, nPerm, d.perm);
    std::fprintf(f, "\n\nRao entropy vector Rrnd (%d communities) generated by site shuffle:\n", n);
  }
  // Rrnd is an n x 1 matrix, not a flat array, so it takes the column printer; Vn and Rf_rnd are
  // handled alike.
  ColumnAsRow(f, n, d.Rrnd);
  std::fprintf(f,
               "\n\nNull model-based residuals of community contributions for beta diversity "
               "(NNCRD: Nearest-Neighbour Cross-Referenced Distance based on X (target) "
               "referenced on E) after controlling for OTU richness (%d communities):\n",
               n);
  ColumnAsRow(f, n, d.Vn);
  if (resemblance) {
    std::fprintf(f, "\nResemblance matrix DR between %d communities:\n", n);
    LowerHalf(f, n, d.DRrnd);
    std::fprintf(f, "\nResemblance matrix DV between %d communities:\n", n);
    LowerHalf(f, n, d.DVn);
  }
  // Ten null values come first, then five counts. The counts belong to RE, XE.TR, VE, RY and VY,
  // the ones among the ten that have a row in kReportedStatistics, and they follow an order of
  // their own.
  std::fprintf(f,
               "\nIteration %d\tRandom ro(RE) =\t%g\tRandom ro(XR) =\t%g\tRandom ro(TR) =\t%g\t"
               "Random ro(XE.R) =\t%g\tRandom ro(TE.R) =\t%g\tRandom ro(XT.R) =\t%g\t"
               "Random ro(XE.TR) =\t%g\tRandom ro(RY) =\t%g\tRandom ro(VE) =\t%g\t"
               "Random ro(VY) =\t%g\tCummulative frequency for ro(RE)=\t%g\t"
               "Cummulative frequency for ro(XE.TR)=\t%g\tCummulative frequency for ro(VE)=\t%g\t"
               "Cummulative frequency for ro(RY)=\t%g\tCummulative frequency for ro(VY)=\t%g\n",
               it, s[kStatRE], s[kStatXR], s[kStatTR], s[kStatXE_R], s[kStatTE_R], s[kStatXT_R],
               s[kStatXE_TR], s[kStatRY], s[kStatVE], s[kStatVY], c[kStatRE], c[kStatXE_TR],
               c[kStatVE], c[kStatRY], c[kStatVY]);

  // Rf block.
  if (in.includePhylogeny) {
    if (!site) {
      std::fputs("Permuted phylogenetic similarity matrix (Sf_rnd):\n", f);
      Matrix(f, in.nOTUs, in.nOTUs, d.Sf_rnd);
      std::fputs("\nOrder of original OTUs in permuted similarity matrix Sf_rnd:\t", f);
      Perm(f, nPerm, d.perm);
      std::fprintf(f, "\n\nRao entropy vector Rrnd (%d communities) generated after Sf_rnd:\n", n);
    } else {
      std::fputs("\nOrder of original communities in permuted phylogenetic diversity vector:\t", f);
      Perm(f, nPerm, d.perm);
      std::fprintf(f, "\n\nRao entropy vector Rrnd (%d communities) generated by site shuffle:\n",
                   n);
    }
    ColumnAsRow(f, n, d.Rf_rnd);
    if (resemblance) {
      std::fprintf(f, "\nResemblance matrix DR between %d communities:\n", n);
      LowerHalf(f, n, d.DRf_rnd);
    }
    std::fprintf(f, "\nIteration %d\tRandom ro(FE) =\t%g\tCummulative frequency for ro(FE)=%g\n",
                 it, s[kStatFE], c[kStatFE]);
  }
  // One check covers all the blocks of the iteration, so a write that fails in the T block is
  // acted on only after the remaining blocks have been attempted.
  CheckWritten(f);
}
