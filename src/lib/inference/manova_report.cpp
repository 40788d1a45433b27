// The printers of the randomization MANOVA.
#include "lib/inference/manova_report.h"

#include <omp.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "lib/core/fatal.h"
#include "lib/core/file_errors.h"
#include "lib/core/printers.h"

namespace {

constexpr const char* kDashes =
    "-------------------------------------------------------------------------------";

void Put(FILE* f, int written) {
  if (written < 0) FatalWriteFailure(f, errno);
}

int DefaultThreads() {
  int threads = 1;
#pragma omp parallel
  {
#pragma omp single
    threads = omp_get_num_threads();
  }
  return threads;
}

}  // namespace

void RandomizationTestManova::PrintSeedAndUnits(FILE* s, char** unitNames) {
  Put(s, std::fprintf(s, L("Random number generation initializer: %u\n",
                           "Inicializador da geracao de numeros aleatorios: %u\n"),
                      in_.seed));
  Put(s, std::fprintf(s, "%s", L("Group partition of sampling units:\n",
                                 "Particao das unidades amostrais em grupos:\n")));
  Put(s, std::fprintf(s, "%s", L("Sampling units:   ", "Unidades amostrais: ")));
  for (int u = 0; u < n_; ++u) Put(s, std::fprintf(s, " %s", unitNames[u]));
}

void RandomizationTestManova::PrintFactorMeans(FILE* s, int p, int digits) {
  for (int i = 0; i < f_; ++i) {
    Put(s, std::fprintf(s, L("Factor %s:\n", "Fator %s:\n"), in_.factorNames[i]));
    for (int g = 0; g < parts_[i].groups(); ++g) {
      Put(s, std::fprintf(s, L("Group %d (n=%d):\t", "Grupo %d (n=%d):\t"), parts_[i].distinct[g],
                          groupSizes_[i][g]));
      PrintVector(s, p, groupMeans_[i][g], digits, 0, 0);
    }
  }
}

bool RandomizationTestManova::ShowPair(int i, int k) const {
  if (!in_.poolBlockInteractions) return true;
  return i != in_.blockFactor - 1 && k != in_.blockFactor - 1;
}

void RandomizationTestManova::PrintReportTitle(FILE* s, char** unitNames, bool intermediate,
                                               int a, bool withPermutation) {
  Put(s, std::fprintf(s, "\n%s\n", kDashes));
  Put(s, std::fprintf(s, "%s", L("RANDOMIZATION TEST", "TESTE DE ALEATORIZACAO")));
  if (intermediate) {
    Put(s, std::fprintf(s, L("\nINTERMEDIATE RESULTS Permutation %d",
                             "\nRESULTADOS INTERMEDIARIOS Permutacao %d"),
                        a + 1));
    if (withPermutation) {
      Put(s, std::fprintf(s, "%s", L("\nRandom permutation of sampling unit vectors:\t",
                                     "\nPermutacao aleatoria de vetores de unidades amostrais:\t")));
      for (int u = 0; u < n_; ++u) Put(s, std::fprintf(s, "%s\t", unitNames[perm_[u] - 1]));
    }
  }
  Put(s, std::fprintf(s, "\n%s\n", kDashes));
}

void RandomizationTestManova::PrintReportHeader(FILE* s, char** unitNames, bool alternativeForm) {
  const bool contrasts = !alternativeForm && maxContrasts_ > 0;
  std::time_t now = std::time(nullptr);
  Put(s, std::fprintf(s, "%s", std::ctime(&now)));
  Put(s, std::fprintf(s, L("Elapsed time: %g seconds\n", "Tempo decorrido: %g seconds\n"),
                      elapsed_));
  const char* threads = alternativeForm ? L("Maximum number of threads: %d\n",
                                             "Numero maximo de processos: %d\n")
                                         : "Maximum number of threads: %d\n";
  Put(s, std::fprintf(s, threads, DefaultThreads()));
  const char* count = alternativeForm ? "Number of random permutations plus observed data: %d\n"
                                      : "Number of random permutations plus observed data set: %d\n";
  Put(s, std::fprintf(s, L(count, "Numero de permutacoes aleatorias mais dados observados: %d\n"),
                      N_));
  PrintSeedAndUnits(s, unitNames);
  for (int i = 0; i < f_; ++i) {
    Put(s, std::fprintf(s, L("\nFactor %s: ", "\nFator %s: "), in_.factorNames[i]));
    const char* groups = alternativeForm ? "\nGroups:             " : "\nGroups:           ";
    Put(s, std::fprintf(s, "%s", L(groups, "\nGrupos:             ")));
    for (int u = 0; u < n_; ++u) Put(s, std::fprintf(s, " %d", parts_[i].labels[u]));
    Put(s, std::fprintf(s, "\n"));
    if (contrasts) {
      Put(s, std::fprintf(s, "%s", L("Order of groups in contrasts:",
                                     "Ordem dos grupos em contrastes:")));
      for (int label : parts_[i].distinct) Put(s, std::fprintf(s, " %d", label));
      Put(s, std::fprintf(s, "\n"));
    }
  }
}

void RandomizationTestManova::PrintDataNote(FILE* s, int dataKind, int* removedFactors,
                                            bool restrictedNote) {
  if (restrictedNote) {
    if (f_ > 2 || (f_ == 2 && !in_.poolBlockInteractions)) {
      Put(s, std::fprintf(s, "%s", L("\nVectors of raw data were used to generate probabilities for the main effects while vectors of residuals were used for double interactions (both factor effects removed).",
                                     "\nOs dados usados na geracao de probabilidades para os efeitos principais foram vetores de dados brutos e para as interacoes duplas foram vetores de residuos (remocao dos efeitos dos dois fatores envolvidos).")));
      Put(s, std::fprintf(s, "%s", L("\nFor each main effect permutations were restricted within the groups defined by the combination of the other factors.",
                                     "\nNa geracao de probabilidades para os efeitos principais, as permutacoes foram restritas dentro dos grupos definidos pelas combinacoes dos demais fatores.")));
      Put(s, std::fprintf(s, "%s", L("\nFor the all-factor combination effect permutations were unrestricted.\n",
                                     "\nPara a geracao das probabilidades para grupos definidos pela combinacao de todos os fatores, as permutacoes foram irrestritas.\n")));
      Put(s, std::fprintf(s, "%s", L("\n(*) Probabilities P generated for sum of squares (Qb), except for interactions, where F=Qb/Qw was used as test criterion.\n",
                                     "\n(*) Probabilidades P geradas para somas de quadrados (Qb), exceto para interacoes, em que F=Qb/Qw foi usado como criterio do teste.\n")));
    }
  } else {
    Put(s, std::fprintf(s, "%s", L("\nPermuted data were ", "\nDados usados foram ")));
    if (dataKind == 1)
      Put(s, std::fprintf(s, L("vectors of residuals (effect of factor %s was removed).",
                               "vetores de residuos (efeito do fator %s removido)."),
                          in_.factorNames[removedFactors[0] - 1]));
    else if (dataKind == 2)
      Put(s, std::fprintf(s, L("vectors of residuals (effects of factors %s and %s were removed).",
                               "vetores residuos (efeitos dos fatores %s e %s removidos)."),
                          in_.factorNames[removedFactors[0] - 1],
                          in_.factorNames[removedFactors[1] - 1]));
    else
      Put(s, std::fprintf(s, "%s", L("vectors of raw data.", "vetores de dados brutos.")));
    Put(s, std::fprintf(s, "%s", L("\nRandomization restrictions:", "\nRestricoes na aleatorizacao:\t")));
    if (!in_.permuteWithinNesting && !in_.permuteBundles)
      Put(s, std::fprintf(s, "%s", L("none\n", "nenhuma\n")));
    if (in_.permuteBundles) {
      Put(s, std::fprintf(s, "%s", L("\nUnits randomly permuted as bundles:\t",
                                     "\nPermutacoes de grupos de unidades amostrais em conjunto:\t")));
      for (int u = 0; u < n_; ++u) Put(s, std::fprintf(s, " %d", in_.bundleLabels[u]));
    }
    if (in_.permuteWithinNesting) {
      Put(s, std::fprintf(s, "%s", L("\nRandom permutation within nesting groups:\t",
                                     "\nPermutacoes dentro de grupos de aninhamento:\t")));
      for (int u = 0; u < n_; ++u) Put(s, std::fprintf(s, " %d", in_.nestingLabels[u]));
    }
    if (in_.permuteBundles) {
      if (in_.bundlesWithinNesting)
        Put(s, std::fprintf(s, "%s", L("\nPermutation of bundles within nesting groups.\n",
                                       "\nPermutacoes dos conjuntos restritas dentro de cada grupo de aninhamento.\n")));
      else
        Put(s, std::fprintf(s, "%s", L("\nPermutation of units within nesting groups, followed by permutation of the bundles.\n",
                                       "\nPermutacoes de unidades amostrais restritas dentro de cada grupo de aninhamento, seguidas de permutacoes dos grupos de unidades amostrais em conjunto (assumindo conjuntos de mesmo tamanho).\n")));
    }
    if (in_.synchronizePermutations)
      Put(s, std::fprintf(s, "%s", L("\nSynchronized permutations were performed.\n",
                                     "\nPermutacoes foram sincronizadas.\n")));
  }
}

void RandomizationTestManova::PrintBalancingNote(FILE* s) {
  if (in_.balance) {
    if (in_.alwaysBalance)
      Put(s, std::fprintf(s, "%s", L("Balancing analysis was always performed even when group sizes equal.\n",
                                     "Balanceamento executado sempre, mesmo se grupos de mesmo tamanho.\n")));
    else if (subsampling_)
      Put(s, std::fprintf(s, "%s", L("Balancing analysis was performed when group sizes were unequal.\n",
                                     "Balanceamento executado quando grupos de tamanhos diferentes.\n")));
  }
}

RandomizationTestManova::TableForm RandomizationTestManova::Form() const {
  TableForm t;
  t.pool = in_.poolBlockInteractions;
  t.block = in_.blockFactor - 1;
  t.F = in_.usePseudoF;
  t.divided = t.F && observed_.qw > 0.0;
  t.qw = observed_.qw;
  t.between = L("Between groups", "Entre grupos");
  return t;
}

void RandomizationTestManova::PrintTableHeading(FILE* s, bool restrictedNote, bool intermediate) {
  const TableForm t = Form();
  const char* source = L("Source of variation   ", "Fonte de variacao     ");
  const char* sumSq = L("Sum of squares(Q)   ", "Soma de quadrados(Q)");
  if (!t.F) {
    std::string prob = intermediate ? " Freq(QbNULL>=Qb)" : " P(QbNULL>=Qb)";
    if (restrictedNote && f_ != 1) prob += " *";
    Put(s, std::fprintf(s, "\n\n%-22s\t%20.20s\t%s\n", source, sumSq, prob.c_str()));
  } else {
    Put(s, std::fprintf(s, "\n\n%-22s\t%20.20s\t%12.12s\t%s\n", source, sumSq, "F=Qb/Qw",
                        intermediate ? " Freq(FNULL>=F)" : " P(FNULL>=F)"));
  }
}

void RandomizationTestManova::PrintFactorRows(FILE* s, int digits, double& mainAndPairs) {
  const TableForm t = Form();
  const bool contrasts = maxContrasts_ > 0;
  double** ss = observed_.ss;
  double** P = pMatrix_;
  for (int i = 0; i < f_; ++i) {
    Put(s, std::fprintf(s, "%.78s\n", kDashes));
    Put(s, std::fprintf(s, t.F ? L("Factor %s:\n", "Fator %s:\n") : L("\nFactor %s: \n", "\nFator %s: \n"),
                        in_.factorNames[i]));
    Put(s, std::fprintf(s, "%-22s\t", t.between));
    mainAndPairs += t.Q(ss[i][i]);
    if (t.pool && i == t.block)
      Put(s, std::fprintf(s, "%20.*g\t\n", digits, t.Q(ss[i][i])));
    else if (!t.F)
      Put(s, std::fprintf(s, "%20.*g\t%g\n", digits, ss[i][i], P[i][i]));
    else if (t.divided)
      Put(s, std::fprintf(s, "%20.*g\t%12.*g\t%g\n", digits, t.Q(ss[i][i]), digits, ss[i][i], P[i][i]));
    else
      Put(s, std::fprintf(s, "%20.*g\t%12s\t%g\n", digits, ss[i][i], "-", P[i][i]));
    if (contrasts && in_.nContrasts[i] > 0) PrintContrastRows(s, i, digits);
  }
}

void RandomizationTestManova::PrintContrastRows(FILE* s, int i, int digits) {
  const TableForm t = Form();
  Put(s, std::fprintf(s, "%-22s\n", L("   Contrasts:", "   Contrastes:")));
  for (int j = 0; j < in_.nContrasts[i]; ++j) {
    std::string label;
    char cell[64];
    for (int g = 0; g < parts_[i].groups(); ++g) {
      std::snprintf(cell, sizeof cell, " %g", in_.contrastCoefficients[i][j][g]);
      label += cell;
    }
    if (label.size() > 99) label.resize(99);
    const double* c = observed_.contrasts[i][j];
    const bool cDivided = t.F && c[2] > 0.0;
    const double cq = cDivided ? c[0] * c[2] : c[0];
    if (!t.F && t.pool && i == t.block)
      Put(s, std::fprintf(s, "%-22s\t%20.*g\n", label.c_str(), digits, c[0]));
    else if (!t.F)
      Put(s, std::fprintf(s, "%-22s\t%20.*g\t\t%g\n", label.c_str(), digits, c[0], c[1]));
    else if (cDivided)
      Put(s, std::fprintf(s, "%-22s\t%20.*g\t%12.*g\t%g\n", label.c_str(), digits, cq, digits,
                          c[0], c[1]));
    else
      Put(s, std::fprintf(s, "%-22s\t%20.*g\t%12s\t%g\n", label.c_str(), digits, c[0], "-", c[1]));
  }
}

void RandomizationTestManova::PrintInteractionRows(FILE* s, int digits, double& mainAndPairs) {
  const TableForm t = Form();
  double** ss = observed_.ss;
  double** P = pMatrix_;
  for (const Pair& pair : pairs_) {
    const int i = pair.i, k = pair.k;
    mainAndPairs += t.Q(ss[i][k]);
    if (!ShowPair(i, k)) continue;
    Put(s, std::fprintf(s, "%.78s\n", kDashes));
    Put(s, std::fprintf(s, "%-9s x %-9s", in_.factorNames[i], in_.factorNames[k]));
    if (!t.F)
      Put(s, std::fprintf(s, "\t%20.*g\t%g\n", digits, ss[i][k], P[i][k]));
    else if (t.divided)
      Put(s, std::fprintf(s, "\t%20.*g\t%12.*g\t%g\n", digits, t.Q(ss[i][k]), digits, ss[i][k], P[i][k]));
    else
      Put(s, std::fprintf(s, "\t%20.*g\t%12s\t%g\n", digits, ss[i][k], "-", P[i][k]));
    if (!pair.crossed)
      Put(s, std::fprintf(s, "%s", L("Warning! Data do not contain all the combinations of levels for these factors.\n",
                                     "Cuidado! Dados nao contem todas as combinacoes de niveis desses fatores.\n")));
  }
  if (f_ == 3 && !t.pool) {
    Put(s, std::fprintf(s, "%.78s\n", kDashes));
    Put(s, std::fprintf(s, "%-9s x %-9s x %-9s", in_.factorNames[0], in_.factorNames[1],
                        in_.factorNames[2]));
    const double q3 = observed_.q3;
    if (!t.F)
      Put(s, std::fprintf(s, "\t%13.*g\t%g\n", digits, q3, p3_));
    else if (t.divided)
      Put(s, std::fprintf(s, "\t%13.*g\t%9.*g\t%g\n", digits, t.Q(q3), digits, q3, p3_));
    else
      Put(s, std::fprintf(s, "\t%13.*g\t%9s\t%g\n", digits, q3, "-", p3_));
  }
}

void RandomizationTestManova::PrintTableFoot(FILE* s, int digits, double mainAndPairs) {
  const TableForm t = Form();
  double** ss = observed_.ss;
  double** P = pMatrix_;
  if (f_ > 3) {
    Put(s, std::fprintf(s, "%.78s\n", kDashes));
    Put(s, std::fprintf(s, "%-22s\t%20.*g\n", L("Other interactions", "Outras interacoes"), digits,
                        t.Q(ss[f_][f_]) - mainAndPairs));
  }
  if (f_ > 1 && !t.pool) {
    Put(s, std::fprintf(s, "%.78s\n", kDashes));
    if (!t.F)
      Put(s, std::fprintf(s, "%-22s\t%20.*g\t%g\n", t.between, digits, ss[f_][f_], P[f_][f_]));
    else {
      Put(s, std::fprintf(s, "%-22s\t", t.between));
      if (t.divided)
        Put(s, std::fprintf(s, "%20.*g\t%12.*g\t%g\n", digits, t.Q(ss[f_][f_]), digits, ss[f_][f_],
                            P[f_][f_]));
      else
        Put(s, std::fprintf(s, "%20.*g\t%-12s\t%g\n", digits, ss[f_][f_], "-", P[f_][f_]));
    }
  }
  Put(s, std::fprintf(s, "%-22s\t%20.*g\n", L("Within groups", "Dentro de grupos"), digits, t.qw));
  Put(s, std::fprintf(s, "%.78s\n", kDashes));
  Put(s, std::fprintf(s, "%-22s\t%20.*g\n", "Total", digits, ss[f_ + 1][f_ + 1]));
}

void RandomizationTestManova::PrintGroupMeans(FILE* s, int digits) {
  const int p = in_.nVariables;
  Put(s, std::fprintf(s, "%s", L("\nMean vectors of each group:\n", "\nVetores medios em cada grupo:\n")));
  PrintFactorMeans(s, p, digits);
  if (f_ > 1) {
    Put(s, std::fprintf(s, "\n"));
    for (const Pair& pair : pairs_) {
      const int t = f_ + 1 + PairIndex(pair.i, pair.k);
      Put(s, std::fprintf(s, L("Interaction factors %s x %s:\n", "Interacao fatores %s x %s:\n"),
                          in_.factorNames[pair.i], in_.factorNames[pair.k]));
      for (int g = 0; g < parts_[t].groups(); ++g) {
        Put(s, std::fprintf(s, L("Group %d x %d (n=%d):\t", "Grupo %d x %d (n=%d):\t"),
                            pair.cellLabelI[g], pair.cellLabelK[g], groupSizes_[t][g]));
        PrintVector(s, p, groupMeans_[t][g], digits, 0, 0);
      }
    }
  }
}

void RandomizationTestManova::PrintManovaResults(FILE* s, char** unitNames, int digits,
                                                 int dataKind, int* removedFactors,
                                                 bool restrictedNote, bool intermediate, int a) {
  report_ = s;
  const bool contrasts = maxContrasts_ > 0;
  const bool header = !intermediate || a == 0;
  PrintReportTitle(s, unitNames, intermediate, a, !contrasts);
  if (header) {
    PrintReportHeader(s, unitNames, false);
    PrintDataNote(s, dataKind, removedFactors, restrictedNote);
    PrintBalancingNote(s);
  }
  PrintTableHeading(s, restrictedNote, intermediate);
  double mainAndPairs = 0.0;
  PrintFactorRows(s, digits, mainAndPairs);
  PrintInteractionRows(s, digits, mainAndPairs);
  PrintTableFoot(s, digits, mainAndPairs);
  if (!intermediate && in_.computeGroupMeans && dataKind == 0 && in_.rawData != nullptr)
    PrintGroupMeans(s, digits);
}

void RandomizationTestManova::PrintManovaResults(FILE* s, char** unitNames, int digits,
                                                 int dataKind, int* removedFactors,
                                                 bool restrictedNote) {
  PrintManovaResults(s, unitNames, digits, dataKind, removedFactors, restrictedNote, false, 0);
}

void RandomizationTestManova::PrintManovaResults(FILE* s, int digits, int dataKind,
                                                 int* removedFactors, char** unitNames) {
  PrintManovaResults(s, unitNames, digits, dataKind, removedFactors, false, false, 0);
}

void RandomizationTestManova::PrintManovaResults(FILE* s, char** unitNames, int digits) {
  PrintManovaResults(s, unitNames, digits, 0, nullptr, false, false, 0);
}

void RandomizationTestManova::PrintManovaResults(FILE* s, char** unitNames, int digits,
                                                 bool intermediate, int a) {
  (void)digits;
  report_ = s;
  const bool header = !intermediate || a == 0;
  PrintReportTitle(s, unitNames, intermediate, a, false);
  if (header) {
    PrintReportHeader(s, unitNames, true);
    static const char* const kNotesEn[] = {
        "",
        "\n(*) Probabilities P generated for the sum F statistic based on ANOVA Fs for each variable.\n",
        "\n(*) Probabilities P generated for the LR-IND likelihood ratio for independent variables statistic (Warton & Hudson 2004).\n",
        "\n(*) Probabilities P generated for the MRPP statistic (average dissimilaritty, v=1, Mielke & Berry 2001).\n",
        "\n(*) Probabilities P generated for the ANOSIM statistic (R, Clarke 1993).\n"};
    static const char* const kNotesPt[] = {
        "",
        "\n(*) Probabilidades P geradas para a estatistica soma de F baseada nos F de ANOVA para cada variavel.\n",
        "\n(*) Probabilities P generated for the LR-IND likelihood ratio for independent variables statistic (Warton & Hudson 2004).\n",
        "\n(*) Probabilidades P geradas para a estatistica de MRPP (dissimilaridade media, v=1, Mielke & Berry 2001).\n",
        "\n(*) Probabilidades P geradas para a estatistica de ANOSIM (R, Clarke 1993).\n"};
    const int st = alternative_ >= 1 && alternative_ <= 4 ? alternative_ : 0;
    Put(s, std::fprintf(s, "%s", L(kNotesEn[st], kNotesPt[st])));
    Put(s, std::fprintf(s, "\nRandomization restrictions:"));
    if (!in_.permuteWithinNesting && !in_.permuteBundles) Put(s, std::fprintf(s, "none\n"));
    if (in_.permuteBundles) {
      Put(s, std::fprintf(s, "\nUnits randomly permuted as bundles:\t"));
      for (int u = 0; u < n_; ++u) Put(s, std::fprintf(s, " %d", in_.bundleLabels[u]));
    }
    if (in_.permuteWithinNesting) {
      Put(s, std::fprintf(s, "\nRandom permutation within nesting groups:\t"));
      for (int u = 0; u < n_; ++u) Put(s, std::fprintf(s, " %d", in_.nestingLabels[u]));
    }
    if (in_.permuteBundles)
      Put(s, std::fprintf(s, "%s", in_.bundlesWithinNesting
                                       ? "\nPermutation of bundles within nesting groups.\n"
                                       : "\nPermutation of units within nesting groups, followed by permutation of the bundles.\n"));
  }
  for (int i = 0; i < f_; ++i) {
    Put(s, std::fprintf(s, "%.78s\n", kDashes));
    Put(s, std::fprintf(s, L("Factor %s:\n", "Fator %s:\n"), in_.factorNames[i]));
    const double value = intermediate && a > 0 ? spare_.ss[i][i] : observed_.ss[i][i];
    const double second = pMatrix_[i][i];
    const char* line = "";
    switch (alternative_) {
      case kManovaFSum:
        line = intermediate ? "SUM-F:\t%g\tFreq(SUM-F_Rnd>=SUM-F):\t%g\n" : "SUM-F:\t%g\tP(SUM-F_Rnd>=SUM-F):\t%g\n";
        break;
      case kManovaLRInd:
        line = intermediate ? "LR-IND:\t%g\tFreq(LR-IND_Rnd>=LR-IND):\t%g\n" : "LR-IND:\t%g\tP(LR-IND_Rnd>=LR-IND):\t%g\n";
        break;
      case kManovaMRPP:
        line = intermediate ? "MRPP:\t%g\tFreq(MRPP_Rnd<=MRPP):\t%g\n" : "MRPP:\t%g\tP(MRPP_Rnd<=MRPP):\t%g\n";
        break;
      case kManovaANOSIM:
        line = intermediate ? "ANOSIM R:\t%g\tFreq(R_Rnd>=R):\t%g\n" : "ANOSIM R:\t%g\tP(R_Rnd>=R):\t%g\n";
        break;
      default:
        break;
    }
    if (*line != '\0') Put(s, std::fprintf(s, line, value, second));
  }
  if (!intermediate && in_.computeGroupMeans && in_.rawData != nullptr) {
    const int p = in_.nVariables;
    Put(s, std::fprintf(s, "%s", L("\nMean vectors of each group:\n", "\nVetores medios de cada grupo:\n")));
    PrintFactorMeans(s, p, in_.digits);
    if (f_ > 1) {
      Put(s, std::fprintf(s, "\n"));
      for (int i = 0; i < f_; ++i)
        for (int k = i + 1; k < f_; ++k)
          Put(s, std::fprintf(s, L("Interaction factors %s x %s:\n", "Interacao fatores %s x %s:\n"),
                              in_.factorNames[i], in_.factorNames[k]));
    }
  }
}

void RandomizationTestManova::PrintManovaIntermResults(FILE* s, int digits, int a) {
  report_ = s;
  const bool contrasts = maxContrasts_ > 0;
  const bool pool = in_.poolBlockInteractions;
  if (a == 0) {
    Put(s, std::fprintf(s, "\n%s\n", kDashes));
    Put(s, std::fprintf(s, "%s", L("RANDOMIZATION TEST - INTERMEDIATE RESULTS",
                                   "TESTE DE ALEATORIZACAO - RESULTADOS INTERMEDIARIOS")));
    Put(s, std::fprintf(s, "\n%s\n", kDashes));
    for (int i = 0; i < f_; ++i) Put(s, std::fprintf(s, "%s\t", in_.factorNames[i]));
    for (const Pair& pair : pairs_)
      if (ShowPair(pair.i, pair.k))
        Put(s, std::fprintf(s, "%s x %s\t", in_.factorNames[pair.i], in_.factorNames[pair.k]));
    if (f_ == 3 && !pool)
      Put(s, std::fprintf(s, "%s x %s x %s\t", in_.factorNames[0], in_.factorNames[1],
                          in_.factorNames[2]));
    if (f_ > 1 && !pool) Put(s, std::fprintf(s, "All factors\t"));
    if (!contrasts) Put(s, std::fprintf(s, "Random permutations"));
    Put(s, std::fprintf(s, "\n%s", kDashes));
  }
  double** ss = observed_.ss;
  for (int i = 0; i < f_; ++i) Put(s, std::fprintf(s, "\n%*g\t", digits, ss[i][i]));
  for (const Pair& pair : pairs_)
    if (ShowPair(pair.i, pair.k)) Put(s, std::fprintf(s, "%20.*g\t", digits, ss[pair.i][pair.k]));
  if (f_ == 3 && !pool) Put(s, std::fprintf(s, "%13.*g\t", digits, observed_.q3));
  if (f_ > 1 && !pool) Put(s, std::fprintf(s, "%20.*g\t", digits, ss[f_][f_]));
  if (!contrasts)
    for (int u = 0; u < n_; ++u) Put(s, std::fprintf(s, "%s\t", in_.unitNames[perm_[u] - 1]));
}
