// Conditional occurrence probabilities and Beals smoothing.
#include "lib/resemblance/beals.h"

#include "lib/algebra/matrix_algebra.h"
#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/stats/standardize.h"

namespace {

// How the unit-sum step of a call is decided.
enum class UnitSumRule {
  kNone,      // forms without the flag: type 2 always scaled, types 0/1 never
  kFromFlag,  // forms with the flag: scaled exactly when the flag is set
};

void CheckType(int type) {
  if (type < 0 || type > 2) Fatal(kFatalOutOfMemory);  // undefined option code
}

// Step 1 for one cell: the sum over the communities where both are present.
double CountCell(int nComm, double** W, int type, int i, int j) {
  double sum = 0;
  for (int k = 0; k < nComm; ++k) {
    double wi = W[k][i], wj = W[k][j];
    if (wi == MissingValue || wj == MissingValue) continue;
    switch (type) {
      case 0:
        if (wi > 0 && wj > 0) sum += 1.0;
        break;
      case 1:
        if (wj > 0) sum += wi;
        break;
      default:
        sum += wi * wj;
        break;
    }
  }
  return sum;
}

void ScaleRows(int nOTU, double** C) { UnitSumRowsAdjMV(nOTU, nOTU, C, C); }

void FullConditional(int nComm, int nOTU, double** W, double** C, int type, UnitSumRule rule,
                     bool unitSum) {
  CheckType(type);
  for (int i = 0; i < nOTU; ++i)
    for (int j = 0; j < nOTU; ++j) C[i][j] = CountCell(nComm, W, type, i, j);
  if (type == 2) {
    if (rule == UnitSumRule::kNone || unitSum) ScaleRows(nOTU, C);
    return;
  }
  for (int i = 0; i < nOTU; ++i) {
    double d = C[i][i];
    if (d > 0)
      for (int j = 0; j < nOTU; ++j)
        if (j != i) C[i][j] /= d;
  }
  for (int i = 0; i < nOTU; ++i) C[i][i] = 1.0;
  if (rule == UnitSumRule::kFromFlag && unitSum) ScaleRows(nOTU, C);
}

// The incremental form counts the target's row and column and the diagonal
// again and leaves the other cells, which the target does not enter.  That is
// exact only for types 0 and 1 without row scaling; every other case is
// computed in full.
void TargetConditional(int target, int nComm, int nOTU, double** W, double** C, int type,
                       UnitSumRule rule, bool unitSum) {
  CheckType(type);
  bool scaled = type == 2 || (rule == UnitSumRule::kFromFlag && unitSum);
  if (scaled || target < 0 || target >= nOTU) {
    FullConditional(nComm, nOTU, W, C, type, rule, unitSum);
    return;
  }
  int t = target;
  for (int i = 0; i < nOTU; ++i) C[i][i] = CountCell(nComm, W, type, i, i);
  for (int j = 0; j < nOTU; ++j)
    if (j != t) C[t][j] = CountCell(nComm, W, type, t, j);
  for (int i = 0; i < nOTU; ++i)
    if (i != t) C[i][t] = CountCell(nComm, W, type, i, t);
  for (int j = 0; j < nOTU; ++j)
    if (j != t && C[t][t] > 0) C[t][j] /= C[t][t];
  for (int i = 0; i < nOTU; ++i)
    if (i != t && C[i][i] > 0) C[i][t] /= C[i][i];
  for (int i = 0; i < nOTU; ++i) C[i][i] = 1.0;
}

void ZeroDiagonal(int nOTU, double** C) {
  for (int i = 0; i < nOTU; ++i) C[i][i] = 0.0;
}

// The share of OTU j in its community, 0 where it is missing (a missing value
// takes no part in the row sum, so dividing by 1 - 0 is the sound choice).
double OwnShare(double s) { return s == MissingValue ? 0.0 : s; }

// Y from C without a stored matrix (the three plain forms).
void SmoothPlain(int nComm, int nOTU, double** W, double** Wprob, double** Y, bool includeTarget,
                 int type, UnitSumRule rule, bool unitSum) {
  CheckType(type);
  Dim2<double> C(nOTU, nOTU), S(nComm, nOTU);
  FullConditional(nComm, nOTU, Wprob, C, type, rule, unitSum);
  UnitSumRowsAdjMV(nComm, nOTU, S, W);
  if (includeTarget) {
    MatrixProdMV(nComm, nOTU, nOTU, nOTU, S, C, Y);
    return;
  }
  ZeroDiagonal(nOTU, C);
  bool odds = rule == UnitSumRule::kNone ? type == 2 : unitSum;
  if (odds)
    for (int i = 0; i < nOTU; ++i)
      for (int j = 0; j < nOTU; ++j) C[i][j] = C[i][j] / (1.0 - C[i][j]);
  for (int k = 0; k < nComm; ++k)
    for (int j = 0; j < nOTU; ++j) {
      double own = OwnShare(S[k][j]);
      if (own == 1.0) {
        Y[k][j] = 0.0;
        continue;
      }
      double sum = 0;
      bool any = false;
      for (int i = 0; i < nOTU; ++i) {
        if (S[k][i] == MissingValue || C[i][j] == MissingValue) continue;
        sum += (S[k][i] / (1.0 - own)) * C[i][j];
        any = true;
      }
      Y[k][j] = any ? sum : MissingValue;
    }
}

// Divides every present Y[k][j] by 1 - S[k][j] (0 where S[k][j] is 1).
void DivideByRest(int nComm, int nOTU, double** S, double** Y) {
  for (int k = 0; k < nComm; ++k)
    for (int j = 0; j < nOTU; ++j) {
      if (Y[k][j] == MissingValue) continue;
      double own = OwnShare(S[k][j]);
      Y[k][j] = own == 1.0 ? 0.0 : Y[k][j] / (1.0 - own);
    }
}

void SmoothStored(int nComm, int nOTU, double** W, double** Wprob, double** Y, bool useStored,
                  int target, double** Cstored, bool includeTarget, int type, UnitSumRule rule,
                  bool unitSum) {
  CheckType(type);
  Dim2<double> C(nOTU, nOTU), S(nComm, nOTU);
  UnitSumRowsAdjMV(nComm, nOTU, S, W);
  bool rescale = rule == UnitSumRule::kNone ? type == 2 : unitSum;
  bool incremental = useStored && Cstored != nullptr && !includeTarget && !rescale &&
                     type != 2 && target >= 0 && target < nOTU;
  if (!incremental) {
    FullConditional(nComm, nOTU, Wprob, C, type, rule, unitSum);
    if (!includeTarget) {
      ZeroDiagonal(nOTU, C);
      if (rescale) ScaleRows(nOTU, C);
    }
    MatrixProdMV(nComm, nOTU, nOTU, nOTU, S, C, Y);
    if (!useStored && Cstored != nullptr) CopyMatrix(nOTU, nOTU, C, Cstored);
  } else {
    CopyMatrix(nOTU, nOTU, Cstored, C);
    TargetConditional(target, nComm, nOTU, Wprob, C, type, rule, unitSum);
    ZeroDiagonal(nOTU, C);
    // Undo the division of the call that produced Y, then replace the terms
    // that the target's row and column of C enter.
    for (int k = 0; k < nComm; ++k)
      for (int j = 0; j < nOTU; ++j)
        if (Y[k][j] != MissingValue) Y[k][j] *= 1.0 - OwnShare(S[k][j]);
    MatrixProdTargetMV(nComm, nOTU, nOTU, nOTU, target, Cstored, S, C, Y);
  }
  if (!includeTarget) DivideByRest(nComm, nOTU, S, Y);
}

}  // namespace

void ConditionalProb(int nComm, int nOTU, double** W, double** C) {
  FullConditional(nComm, nOTU, W, C, 1, UnitSumRule::kNone, false);
}

void ConditionalProb(int nComm, int nOTU, double** W, double** C, int type) {
  FullConditional(nComm, nOTU, W, C, type, UnitSumRule::kNone, false);
}

void ConditionalProb(int nComm, int nOTU, double** W, double** C, int type, bool unitSum) {
  FullConditional(nComm, nOTU, W, C, type, UnitSumRule::kFromFlag, unitSum);
}

void ConditionalProb(int target, int nComm, int nOTU, double** W, double** C, int type) {
  TargetConditional(target, nComm, nOTU, W, C, type, UnitSumRule::kNone, false);
}

void ConditionalProb(int target, int nComm, int nOTU, double** W, double** C, int type,
                     bool unitSum) {
  TargetConditional(target, nComm, nOTU, W, C, type, UnitSumRule::kFromFlag, unitSum);
}

void BealsSmoothing(int nComm, int nOTU, double** W, double** Wprob, double** Y,
                    bool includeTarget) {
  SmoothPlain(nComm, nOTU, W, Wprob, Y, includeTarget, 1, UnitSumRule::kNone, false);
}

void BealsSmoothing(int nComm, int nOTU, double** W, double** Wprob, double** Y,
                    bool includeTarget, int type) {
  SmoothPlain(nComm, nOTU, W, Wprob, Y, includeTarget, type, UnitSumRule::kNone, false);
}

void BealsSmoothing(int nComm, int nOTU, double** W, double** Wprob, double** Y,
                    bool includeTarget, int type, bool unitSum) {
  SmoothPlain(nComm, nOTU, W, Wprob, Y, includeTarget, type, UnitSumRule::kFromFlag, unitSum);
}

void BealsSmoothing(int nComm, int nOTU, double** W, double** Wprob, double** Y, bool useStored,
                    int target, double** Cstored, bool includeTarget, int type) {
  SmoothStored(nComm, nOTU, W, Wprob, Y, useStored, target, Cstored, includeTarget, type,
               UnitSumRule::kNone, false);
}

void BealsSmoothing(int nComm, int nOTU, double** W, double** Wprob, double** Y, bool useStored,
                    int target, double** Cstored, bool includeTarget, int type, bool unitSum) {
  SmoothStored(nComm, nOTU, W, Wprob, Y, useStored, target, Cstored, includeTarget, type,
               UnitSumRule::kFromFlag, unitSum);
}
