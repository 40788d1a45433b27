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
#include "lib/core/progress.h"

namespace {

// Writes the reports of a randomization MANOVA from its result record, in English or Portuguese,
// and builds the callbacks for intermediate output and the console progress line. The
// sum-of-squares report goes from title and optional header through table heading, factor rows,
// interaction rows and foot to optional group means. The row printers add into one running sum
// that the foot subtracts from, so they must run before it. A small form record, rebuilt from the
// result by each table printer, tells whether stored values are sums of squares or ratios and
// converts them back. The class methods at the end note the stream and forward to the free
// functions.
constexpr const char* kDashes =
    "-------------------------------------------------------------------------------";

// Takes the return value of fprintf, which is negative on failure. The call has finished by the
// time this body runs, so errno still holds its error as long as nothing is inserted before the
// check. Output is buffered, so a full disk may show up at a later write than the one that caused
// it.
void Put(FILE* f, int written) {
  if (written < 0) FatalWriteFailure(f, errno);
}

// Opens a parallel region just to count its threads, because omp_get_num_threads returns 1 outside
// of one.
int DefaultThreads() {
  int threads = 1;
#pragma omp parallel
  {
#pragma omp single
    // The variable is shared by the team, so a single thread writes it; the implicit barrier at
    // the end of the block completes the write before the region ends.
    threads = omp_get_num_threads();
  }
  return threads;
}

// The text in the report's language: English for 0, else Portuguese.
struct Words {
  int language = 0;
  // The chosen text is often used directly as a printf format, so both languages must carry the
  // same conversions in the same order.
  const char* operator()(const char* en, const char* pt) const { return language == 0 ? en : pt; }
};

// Leaves the line of unit names open; the factor heading that follows in PrintReportHeader starts
// with its own newline.
void PrintSeedAndUnits(FILE* s, const ManovaResult& r, Words L, char* const* unitNames) {
  Put(s, std::fprintf(s,
                      L("Random number generation initializer: %u\n",
                        "Inicializador da geracao de numeros aleatorios: %u\n"),
                      r.in.seed));
  Put(s, std::fprintf(s, "%s", L("Group partition of sampling units:\n",
                                 "Particao das unidades amostrais em grupos:\n")));
  Put(s, std::fprintf(s, "%s", L("Sampling units:   ", "Unidades amostrais: ")));
  for (int u = 0; u < r.n; ++u) Put(s, std::fprintf(s, " %s", unitNames[u]));
}

// Shared by both reports. Position g ties the group label, its size and its mean vector together,
// so the three arrays must keep the same group order.
void PrintFactorMeans(FILE* s, const ManovaResult& r, Words L, int p, int digits) {
  for (int i = 0; i < r.f; ++i) {
    Put(s, std::fprintf(s, L("Factor %s:\n", "Fator %s:\n"), r.in.factorNames[i]));
    for (int g = 0; g < r.parts[i].groups(); ++g) {
      Put(s, std::fprintf(s, L("Group %d (n=%d):\t", "Grupo %d (n=%d):\t"), r.parts[i].distinct[g],
                          r.groupSizes[i][g]));
      PrintVector(s, p, r.groupMeans[i][g], digits, 0, 0);
    }
  }
}

// The permutation is listed only when the report is intermediate and the caller asks for it; a
// final report prints just the title between two rules.
void PrintReportTitle(FILE* s, const ManovaResult& r, Words L, char* const* unitNames,
                      bool intermediate, int a, bool withPermutation) {
  Put(s, std::fprintf(s, "\n%s\n", kDashes));
  Put(s, std::fprintf(s, "%s", L("RANDOMIZATION TEST", "TESTE DE ALEATORIZACAO")));
  if (intermediate) {
    Put(s, std::fprintf(s, L("\nINTERMEDIATE RESULTS Permutation %d",
                             "\nRESULTADOS INTERMEDIARIOS Permutacao %d"),
                        a + 1));
    if (withPermutation) {
      Put(s, std::fprintf(s, "%s", L("\nRandom permutation of sampling unit vectors:\t",
                                     "\nPermutacao aleatoria de vetores de unidades amostrais:\t")));
      // The entries of perm are 1-based unit numbers, hence the - 1: an entry of 3 prints
      // unitNames[2].
      for (int u = 0; u < r.n; ++u) Put(s, std::fprintf(s, "%s\t", unitNames[r.perm[u] - 1]));
    }
  }
  Put(s, std::fprintf(s, "\n%s\n", kDashes));
}

// Serves both reports. The alternative form has slightly different wording and spacing in places
// and leaves out the order of groups in contrasts.
void PrintReportHeader(FILE* s, const ManovaResult& r, Words L, char* const* unitNames,
                       bool alternativeForm) {
  const bool contrasts = !alternativeForm && r.maxContrasts > 0;
  std::time_t now = std::time(nullptr);
  // The string from ctime already ends in a newline, so the format adds none.
  Put(s, std::fprintf(s, "%s", std::ctime(&now)));
  Put(s,
      std::fprintf(s, L("Elapsed time: %g seconds\n", "Tempo decorrido: %g seconds\n"), r.elapsed));
  const char* threads = alternativeForm ? L("Maximum number of threads: %d\n",
                                             "Numero maximo de processos: %d\n")
                                         : "Maximum number of threads: %d\n";
  // The count comes from opening a parallel region at print time, not from the result record.
  Put(s, std::fprintf(s, threads, DefaultThreads()));
  const char* count = alternativeForm ? "Number of random permutations plus observed data: %d\n"
                                      : "Number of random permutations plus observed data set: %d\n";
  Put(s, std::fprintf(s, L(count, "Numero de permutacoes aleatorias mais dados observados: %d\n"),
                      r.N));
  PrintSeedAndUnits(s, r, L, unitNames);
  for (int i = 0; i < r.f; ++i) {
    Put(s, std::fprintf(s, L("\nFactor %s: ", "\nFator %s: "), r.in.factorNames[i]));
    const char* groups = alternativeForm ? "\nGroups:             " : "\nGroups:           ";
    Put(s, std::fprintf(s, "%s", L(groups, "\nGrupos:             ")));
    for (int u = 0; u < r.n; ++u) Put(s, std::fprintf(s, " %d", r.parts[i].labels[u]));
    Put(s, std::fprintf(s, "\n"));
    if (contrasts) {
      Put(s, std::fprintf(s, "%s", L("Order of groups in contrasts:",
                                     "Ordem dos grupos em contrastes:")));
      // This order is the key to the contrast rows: coefficient g in PrintContrastRows stands at
      // the same position as label g here.
      for (int label : r.parts[i].distinct) Put(s, std::fprintf(s, " %d", label));
      Put(s, std::fprintf(s, "\n"));
    }
  }
}

// Explains which data were permuted and under which restrictions. The restricted note replaces the
// whole description, so with it neither dataKind nor removedFactors is read.
void PrintDataNote(FILE* s, const ManovaResult& r, Words L, int dataKind, const int* removedFactors,
                   bool restrictedNote) {
  if (restrictedNote) {
    // One factor, or two factors with pooled block interactions, get no text from this branch. Two
    // factors without pooling, or three and more, get all four paragraphs.
    if (r.f > 2 || (r.f == 2 && !r.in.poolBlockInteractions)) {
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
    // Kind 1 reads one entry of removedFactors and kind 2 reads two; other kinds read none, so the
    // pointer may then be null. The entries are 1-based: a value of 2 names factorNames[1].
    if (dataKind == 1)
      Put(s, std::fprintf(s,
                          L("vectors of residuals (effect of factor %s was removed).",
                            "vetores de residuos (efeito do fator %s removido)."),
                          r.in.factorNames[removedFactors[0] - 1]));
    else if (dataKind == 2)
      Put(s, std::fprintf(s,
                          L("vectors of residuals (effects of factors %s and %s were removed).",
                            "vetores residuos (efeitos dos fatores %s e %s removidos)."),
                          r.in.factorNames[removedFactors[0] - 1],
                          r.in.factorNames[removedFactors[1] - 1]));
    else
      Put(s, std::fprintf(s, "%s", L("vectors of raw data.", "vetores de dados brutos.")));
    Put(s, std::fprintf(s, "%s", L("\nRandomization restrictions:", "\nRestricoes na aleatorizacao:\t")));
    // "none" covers bundles and nesting only; synchronized permutations are reported by their own
    // line further down and can appear together with it.
    if (!r.in.permuteWithinNesting && !r.in.permuteBundles)
      Put(s, std::fprintf(s, "%s", L("none\n", "nenhuma\n")));
    if (r.in.permuteBundles) {
      Put(s, std::fprintf(s, "%s", L("\nUnits randomly permuted as bundles:\t",
                                     "\nPermutacoes de grupos de unidades amostrais em conjunto:\t")));
      for (int u = 0; u < r.n; ++u) Put(s, std::fprintf(s, " %d", r.in.bundleLabels[u]));
    }
    if (r.in.permuteWithinNesting) {
      Put(s, std::fprintf(s, "%s", L("\nRandom permutation within nesting groups:\t",
                                     "\nPermutacoes dentro de grupos de aninhamento:\t")));
      for (int u = 0; u < r.n; ++u) Put(s, std::fprintf(s, " %d", r.in.nestingLabels[u]));
    }
    // Bundling needs a further sentence, because bundles may move as wholes inside nesting groups
    // or be permuted after the units, and the two lists of labels above do not tell which.
    if (r.in.permuteBundles) {
      if (r.in.bundlesWithinNesting)
        Put(s, std::fprintf(s, "%s", L("\nPermutation of bundles within nesting groups.\n",
                                       "\nPermutacoes dos conjuntos restritas dentro de cada grupo de aninhamento.\n")));
      else
        Put(s, std::fprintf(s, "%s", L("\nPermutation of units within nesting groups, followed by permutation of the bundles.\n",
                                       "\nPermutacoes de unidades amostrais restritas dentro de cada grupo de aninhamento, seguidas de permutacoes dos grupos de unidades amostrais em conjunto (assumindo conjuntos de mesmo tamanho).\n")));
    }
    if (r.in.synchronizePermutations)
      Put(s, std::fprintf(s, "%s", L("\nSynchronized permutations were performed.\n",
                                     "\nPermutacoes foram sincronizadas.\n")));
  }
}

// With balancing on but not forced, the note depends on whether subsampling took place; a run that
// did not subsample gets no line here.
void PrintBalancingNote(FILE* s, const ManovaResult& r, Words L) {
  if (r.in.balance) {
    if (r.in.alwaysBalance)
      Put(s, std::fprintf(s, "%s", L("Balancing analysis was always performed even when group sizes equal.\n",
                                     "Balanceamento executado sempre, mesmo se grupos de mesmo tamanho.\n")));
    else if (r.subsampling)
      Put(s, std::fprintf(s, "%s", L("Balancing analysis was performed when group sizes were unequal.\n",
                                     "Balanceamento executado quando grupos de tamanhos diferentes.\n")));
  }
}

// The form of the table of the sum-of-squares report.
struct TableForm {
  // Selects the table layout with an extra F column. It can be true while divided is false, and
  // the rows then show "-" in that column.
  bool F = false;        // pseudo-F values
  bool divided = false;  // stored values are Q / Qw
  bool pool = false;     // block interactions pooled
  int block = 0;         // 0-based block factor
  // The divisor that Q uses to undo the ratio; the foot prints it as the "Within groups" row.
  double qw = 0.0;
  const char* between = "";
  // Q of a stored value (F times Qw when it was divided).
  double Q(double stored) const { return divided ? stored * qw : stored; }
};

// Derives the layout from the options and the observed result. It is cheap and has no side
// effects, so each table printer builds its own copy instead of passing one along.
TableForm Form(const ManovaResult& r, Words L) {
  TableForm t;
  t.pool = r.in.poolBlockInteractions;
  // Turns the 1-based option into an index; a blockFactor of 0 becomes -1, which no factor index
  // equals.
  t.block = r.in.blockFactor - 1;
  t.F = r.in.usePseudoF;
  // A ratio exists only for a positive divisor. When qw is 0 the stored values are taken as plain
  // sums of squares, even though pseudo-F was requested.
  t.divided = t.F && r.observed.qw > 0.0;
  t.qw = r.observed.qw;
  t.between = L("Between groups", "Entre grupos");
  return t;
}

// Its columns must stay in step with the row printers: three without pseudo-F, four with it.
// Intermediate tables are headed "Freq" instead of "P".
void PrintTableHeading(FILE* s, const ManovaResult& r, Words L, bool restrictedNote,
                       bool intermediate) {
  const TableForm t = Form(r, L);
  const char* source = L("Source of variation   ", "Fonte de variacao     ");
  // Both texts are exactly 20 characters wide, which is what the %20.20s below keeps; a longer
  // translation would be cut.
  const char* sumSq = L("Sum of squares(Q)   ", "Soma de quadrados(Q)");
  if (!t.F) {
    std::string prob = intermediate ? " Freq(QbNULL>=Qb)" : " P(QbNULL>=Qb)";
    // The star is added for the restricted scheme with more than one factor, and only in the
    // layout without pseudo-F.
    if (restrictedNote && r.f != 1) prob += " *";
    Put(s, std::fprintf(s, "\n\n%-22s\t%20.20s\t%s\n", source, sumSq, prob.c_str()));
  } else {
    Put(s, std::fprintf(s, "\n\n%-22s\t%20.20s\t%12.12s\t%s\n", source, sumSq, "F=Qb/Qw",
                        intermediate ? " Freq(FNULL>=F)" : " P(FNULL>=F)"));
  }
}

// Declared ahead because PrintFactorRows, defined first, prints the contrasts of a factor directly
// under its row.
void PrintContrastRows(FILE* s, const ManovaResult& r, Words L, int i, int digits);

// Prints one block per factor: rule, name, "Between groups" row and any contrasts. It also adds
// each factor's sum of squares to mainAndPairs, which the caller must start at zero.
void PrintFactorRows(FILE* s, const ManovaResult& r, Words L, int digits, double& mainAndPairs) {
  const TableForm t = Form(r, L);
  const bool contrasts = r.maxContrasts > 0;
  double** ss = r.observed.ss;
  double** P = r.pMatrix;
  for (int i = 0; i < r.f; ++i) {
    Put(s, std::fprintf(s, "%.78s\n", kDashes));
    Put(s, std::fprintf(
               s, t.F ? L("Factor %s:\n", "Fator %s:\n") : L("\nFactor %s: \n", "\nFator %s: \n"),
               r.in.factorNames[i]));
    Put(s, std::fprintf(s, "%-22s\t", t.between));
    // Adds the value converted back by Q, not the stored ratio, since the foot subtracts this sum
    // from a sum of squares. The pooled block factor is included although its row shows no
    // probability.
    mainAndPairs += t.Q(ss[i][i]);
    // The choice of layout goes from special to general: a pooled block factor shows its sum of
    // squares alone; without pseudo-F a probability follows; with a usable divisor both Q and F
    // are shown; otherwise "-" stands for F.
    if (t.pool && i == t.block)
      Put(s, std::fprintf(s, "%20.*g\t\n", digits, t.Q(ss[i][i])));
    else if (!t.F)
      Put(s, std::fprintf(s, "%20.*g\t%g\n", digits, ss[i][i], P[i][i]));
    else if (t.divided)
      Put(s, std::fprintf(s, "%20.*g\t%12.*g\t%g\n", digits, t.Q(ss[i][i]), digits, ss[i][i], P[i][i]));
    else
      Put(s, std::fprintf(s, "%20.*g\t%12s\t%g\n", digits, ss[i][i], "-", P[i][i]));
    if (contrasts && r.in.nContrasts[i] > 0) PrintContrastRows(s, r, L, i, digits);
  }
}

// Prints one row per contrast of factor i, labelled with its coefficients. A contrast record holds
// the stored value in c[0], the probability in c[1] and the contrast's own divisor in c[2].
void PrintContrastRows(FILE* s, const ManovaResult& r, Words L, int i, int digits) {
  const TableForm t = Form(r, L);
  Put(s, std::fprintf(s, "%-22s\n", L("   Contrasts:", "   Contrastes:")));
  for (int j = 0; j < r.in.nContrasts[i]; ++j) {
    std::string label;
    char cell[64];
    for (int g = 0; g < r.parts[i].groups(); ++g) {
      // Builds the label in group order: coefficients 1, -1 and 0 give " 1 -1 0". A %g value takes
      // few characters, so the 64-byte cell has ample room.
      std::snprintf(cell, sizeof cell, " %g", r.in.contrastCoefficients[i][j][g]);
      label += cell;
    }
    // Caps the label at 99 characters. Those beyond the 22-character column are still printed and
    // push the following columns to the right.
    if (label.size() > 99) label.resize(99);
    const double* c = r.observed.contrasts[i][j];
    // The test uses the contrast's own divisor, not the qw of the table, so one contrast can show
    // "-" for F while another shows a ratio.
    const bool cDivided = t.F && c[2] > 0.0;
    // Undoes the ratio as TableForm::Q does: c[0] = 1.5 with c[2] = 6 prints a sum of squares of 9
    // and an F of 1.5.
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

// Prints the two-factor interactions and, for exactly three unpooled factors, the triple one. It
// continues the running sum begun by PrintFactorRows.
void PrintInteractionRows(FILE* s, const ManovaResult& r, Words L, int digits,
                          double& mainAndPairs) {
  const TableForm t = Form(r, L);
  double** ss = r.observed.ss;
  double** P = r.pMatrix;
  for (const ManovaPair& pair : r.pairs) {
    const int i = pair.i, k = pair.k;
    // Added before the ShowPair test on purpose of order: a hidden pair still counts in the sum,
    // otherwise its share would turn up under "Other interactions" in the foot.
    mainAndPairs += t.Q(ss[i][k]);
    if (!r.ShowPair(i, k)) continue;
    Put(s, std::fprintf(s, "%.78s\n", kDashes));
    Put(s, std::fprintf(s, "%-9s x %-9s", r.in.factorNames[i], r.in.factorNames[k]));
    if (!t.F)
      Put(s, std::fprintf(s, "\t%20.*g\t%g\n", digits, ss[i][k], P[i][k]));
    else if (t.divided)
      Put(s, std::fprintf(s, "\t%20.*g\t%12.*g\t%g\n", digits, t.Q(ss[i][k]), digits, ss[i][k], P[i][k]));
    else
      Put(s, std::fprintf(s, "\t%20.*g\t%12s\t%g\n", digits, ss[i][k], "-", P[i][k]));
    // The warning follows the row it concerns; the pair's values are printed all the same.
    if (!pair.crossed)
      Put(s, std::fprintf(s, "%s", L("Warning! Data do not contain all the combinations of levels for these factors.\n",
                                     "Cuidado! Dados nao contem todas as combinacoes de niveis desses fatores.\n")));
  }
  // With three factors the triple interaction is the only one beyond the pairs, so it gets its own
  // row. With more factors the higher interactions appear as one remainder in PrintTableFoot.
  if (r.f == 3 && !t.pool) {
    Put(s, std::fprintf(s, "%.78s\n", kDashes));
    Put(s, std::fprintf(s, "%-9s x %-9s x %-9s", r.in.factorNames[0], r.in.factorNames[1],
                        r.in.factorNames[2]));
    // Stored in the same form as the table entries, so the same Q conversion applies. It is not
    // added to mainAndPairs, which is used only for more than three factors.
    const double q3 = r.observed.q3;
    if (!t.F)
      Put(s, std::fprintf(s, "\t%13.*g\t%g\n", digits, q3, r.p3));
    else if (t.divided)
      Put(s, std::fprintf(s, "\t%13.*g\t%9.*g\t%g\n", digits, t.Q(q3), digits, q3, r.p3));
    else
      Put(s, std::fprintf(s, "\t%13.*g\t%9s\t%g\n", digits, q3, "-", r.p3));
  }
}

// Closes the table. Index r.f of the matrices is the row for the combination of all factors and
// r.f + 1 the total, one and two places past the last factor.
void PrintTableFoot(FILE* s, const ManovaResult& r, Words L, int digits, double mainAndPairs) {
  const TableForm t = Form(r, L);
  double** ss = r.observed.ss;
  double** P = r.pMatrix;
  // What the factors and pairs leave of the combined sum of squares. With a stored 7.5, qw = 4 and
  // mainAndPairs = 26, the row prints 7.5 * 4 - 26 = 4.
  if (r.f > 3) {
    Put(s, std::fprintf(s, "%.78s\n", kDashes));
    Put(s, std::fprintf(s, "%-22s\t%20.*g\n", L("Other interactions", "Outras interacoes"), digits,
                        t.Q(ss[r.f][r.f]) - mainAndPairs));
  }
  // With one factor this row would repeat the factor's own "Between groups" row, so it needs at
  // least two; pooling drops it too.
  if (r.f > 1 && !t.pool) {
    Put(s, std::fprintf(s, "%.78s\n", kDashes));
    if (!t.F)
      Put(s, std::fprintf(s, "%-22s\t%20.*g\t%g\n", t.between, digits, ss[r.f][r.f], P[r.f][r.f]));
    else {
      Put(s, std::fprintf(s, "%-22s\t", t.between));
      if (t.divided)
        Put(s, std::fprintf(s, "%20.*g\t%12.*g\t%g\n", digits, t.Q(ss[r.f][r.f]), digits,
                            ss[r.f][r.f], P[r.f][r.f]));
      else
        Put(s, std::fprintf(s, "%20.*g\t%-12s\t%g\n", digits, ss[r.f][r.f], "-", P[r.f][r.f]));
    }
  }
  Put(s, std::fprintf(s, "%-22s\t%20.*g\n", L("Within groups", "Dentro de grupos"), digits, t.qw));
  Put(s, std::fprintf(s, "%.78s\n", kDashes));
  // The total is printed as stored, without Q, because it is not kept as a ratio even when the
  // other entries are.
  Put(s, std::fprintf(s, "%-22s\t%20.*g\n", "Total", digits, ss[r.f + 1][r.f + 1]));
}

// Prints the means of every factor's groups and then of every pair's cells. Unlike the table, it
// does not ask ShowPair, so pairs hidden there still appear here.
void PrintGroupMeans(FILE* s, const ManovaResult& r, Words L, int digits) {
  const int p = r.in.nVariables;
  Put(s, std::fprintf(s, "%s", L("\nMean vectors of each group:\n", "\nVetores medios em cada grupo:\n")));
  PrintFactorMeans(s, r, L, p, digits);
  if (r.f > 1) {
    Put(s, std::fprintf(s, "\n"));
    for (const ManovaPair& pair : r.pairs) {
      // Pair slots start after the factor slots and one further slot: with three factors, pair
      // index 0 reads slot 4. The sizes, means and partitions share this numbering.
      const int t = r.f + 1 + r.PairIndex(pair.i, pair.k);
      Put(s, std::fprintf(s, L("Interaction factors %s x %s:\n", "Interacao fatores %s x %s:\n"),
                          r.in.factorNames[pair.i], r.in.factorNames[pair.k]));
      for (int g = 0; g < r.parts[t].groups(); ++g) {
        // The two labels name the cell by the levels of its factors, in the same order g as the
        // partition's groups.
        Put(s, std::fprintf(s, L("Group %d x %d (n=%d):\t", "Grupo %d x %d (n=%d):\t"),
                            pair.cellLabelI[g], pair.cellLabelK[g], r.groupSizes[t][g]));
        PrintVector(s, p, r.groupMeans[t][g], digits, 0, 0);
      }
    }
  }
}

}  // namespace

// The order of the calls is the layout of the report. The title is always printed, while dates,
// settings and notes are limited to final reports and to a = 0, so a series of intermediate
// reports does not repeat them.
void PrintManovaReport(FILE* s, const ManovaResult& r, int language, char* const* unitNames,
                       int digits, int dataKind, const int* removedFactors, bool restrictedNote,
                       bool intermediate, int a) {
  const Words L{language};
  const bool contrasts = r.maxContrasts > 0;
  const bool header = !intermediate || a == 0;
  // With contrasts present, the title leaves out the permuted unit names.
  PrintReportTitle(s, r, L, unitNames, intermediate, a, !contrasts);
  if (header) {
    PrintReportHeader(s, r, L, unitNames, false);
    PrintDataNote(s, r, L, dataKind, removedFactors, restrictedNote);
    PrintBalancingNote(s, r, L);
  }
  PrintTableHeading(s, r, L, restrictedNote, intermediate);
  // Starts afresh for each report and is filled by the next two calls; the foot must come last
  // because it reads the finished sum.
  double mainAndPairs = 0.0;
  PrintFactorRows(s, r, L, digits, mainAndPairs);
  PrintInteractionRows(s, r, L, digits, mainAndPairs);
  PrintTableFoot(s, r, L, digits, mainAndPairs);
  // Means are printed once, in the final report, and only for raw data: the test on dataKind keeps
  // them out of reports on residuals, and the null test covers runs without a raw matrix.
  if (!intermediate && r.in.computeGroupMeans && dataKind == 0 && r.in.rawData != nullptr)
    PrintGroupMeans(s, r, L, digits);
}

// Prints one statistic per factor instead of a sum-of-squares table, so there are no interaction
// or contrast rows. It shares the title, header and factor means with PrintManovaReport.
void PrintManovaAlternativeReport(FILE* s, const ManovaResult& r, int language,
                                  char* const* unitNames, bool intermediate, int a) {
  const Words L{language};
  const bool header = !intermediate || a == 0;
  PrintReportTitle(s, r, L, unitNames, intermediate, a, false);
  if (header) {
    PrintReportHeader(s, r, L, unitNames, true);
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
    // Values outside 1 to 4 are mapped to entry 0 so that the index stays inside both arrays,
    // which must keep the same order as each other.
    const int st = r.alternative >= 1 && r.alternative <= 4 ? r.alternative : 0;
    Put(s, std::fprintf(s, "%s", L(kNotesEn[st], kNotesPt[st])));
    Put(s, std::fprintf(s, "\nRandomization restrictions:"));
    if (!r.in.permuteWithinNesting && !r.in.permuteBundles) Put(s, std::fprintf(s, "none\n"));
    if (r.in.permuteBundles) {
      Put(s, std::fprintf(s, "\nUnits randomly permuted as bundles:\t"));
      for (int u = 0; u < r.n; ++u) Put(s, std::fprintf(s, " %d", r.in.bundleLabels[u]));
    }
    if (r.in.permuteWithinNesting) {
      Put(s, std::fprintf(s, "\nRandom permutation within nesting groups:\t"));
      for (int u = 0; u < r.n; ++u) Put(s, std::fprintf(s, " %d", r.in.nestingLabels[u]));
    }
    if (r.in.permuteBundles)
      Put(s, std::fprintf(s, "%s",
                          r.in.bundlesWithinNesting
                              ? "\nPermutation of bundles within nesting groups.\n"
                              : "\nPermutation of units within nesting groups, followed by "
                                "permutation of the bundles.\n"));
  }
  for (int i = 0; i < r.f; ++i) {
    Put(s, std::fprintf(s, "%.78s\n", kDashes));
    Put(s, std::fprintf(s, L("Factor %s:\n", "Fator %s:\n"), r.in.factorNames[i]));
    // A permutation report after the first shows the statistic held in the spare result; final
    // reports and a = 0 show the observed one.
    const double value = intermediate && a > 0 ? r.spare.ss[i][i] : r.observed.ss[i][i];
    const double second = r.pMatrix[i][i];
    const char* line = "";
    // Each format takes exactly two doubles, the statistic and its probability or frequency, in
    // that order; a new case must keep to this because both are passed below.
    switch (r.alternative) {
      case kManovaFSum:
        line = intermediate ? "SUM-F:\t%g\tFreq(SUM-F_Rnd>=SUM-F):\t%g\n" : "SUM-F:\t%g\tP(SUM-F_Rnd>=SUM-F):\t%g\n";
        break;
      case kManovaLRInd:
        line = intermediate ? "LR-IND:\t%g\tFreq(LR-IND_Rnd>=LR-IND):\t%g\n" : "LR-IND:\t%g\tP(LR-IND_Rnd>=LR-IND):\t%g\n";
        break;
      case kManovaMRPP:
        // The comparison is turned round here: for MRPP a small value is the extreme one, so the
        // counted permutations are those at or below the statistic.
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
  // No test on data kind is needed, since this report takes none; the digits come from the input
  // options because the function has no such parameter.
  if (!intermediate && r.in.computeGroupMeans && r.in.rawData != nullptr) {
    const int p = r.in.nVariables;
    Put(s, std::fprintf(s, "%s", L("\nMean vectors of each group:\n", "\nVetores medios de cada grupo:\n")));
    PrintFactorMeans(s, r, L, p, r.in.digits);
    if (r.f > 1) {
      Put(s, std::fprintf(s, "\n"));
      for (int i = 0; i < r.f; ++i)
        for (int k = i + 1; k < r.f; ++k)
          Put(s,
              std::fprintf(s, L("Interaction factors %s x %s:\n", "Interacao fatores %s x %s:\n"),
                           r.in.factorNames[i], r.in.factorNames[k]));
    }
  }
}

void PrintManovaIntermediateRow(FILE* s, const ManovaResult& r, int language, int digits, int a) {
  const Words L{language};
  const bool contrasts = r.maxContrasts > 0;
  const bool pool = r.in.poolBlockInteractions;
  // The heading repeats the column conditions of the row below (ShowPair, exactly three factors,
  // more than one factor, pooling, contrasts). Changing one set without the other shifts values
  // under the wrong names.
  if (a == 0) {
    Put(s, std::fprintf(s, "\n%s\n", kDashes));
    Put(s, std::fprintf(s, "%s", L("RANDOMIZATION TEST - INTERMEDIATE RESULTS",
                                   "TESTE DE ALEATORIZACAO - RESULTADOS INTERMEDIARIOS")));
    Put(s, std::fprintf(s, "\n%s\n", kDashes));
    for (int i = 0; i < r.f; ++i) Put(s, std::fprintf(s, "%s\t", r.in.factorNames[i]));
    for (const ManovaPair& pair : r.pairs)
      if (r.ShowPair(pair.i, pair.k))
        Put(s, std::fprintf(s, "%s x %s\t", r.in.factorNames[pair.i], r.in.factorNames[pair.k]));
    if (r.f == 3 && !pool)
      Put(s, std::fprintf(s, "%s x %s x %s\t", r.in.factorNames[0], r.in.factorNames[1],
                          r.in.factorNames[2]));
    if (r.f > 1 && !pool) Put(s, std::fprintf(s, "All factors\t"));
    if (!contrasts) Put(s, std::fprintf(s, "Random permutations"));
    Put(s, std::fprintf(s, "\n%s", kDashes));
  }
  double** ss = r.observed.ss;
  for (int i = 0; i < r.f; ++i) Put(s, std::fprintf(s, "\n%*g\t", digits, ss[i][i]));
  // Pairs hidden by ShowPair are skipped here just as in the heading, which keeps later columns
  // aligned.
  for (const ManovaPair& pair : r.pairs)
    if (r.ShowPair(pair.i, pair.k)) Put(s, std::fprintf(s, "%20.*g\t", digits, ss[pair.i][pair.k]));
  if (r.f == 3 && !pool) Put(s, std::fprintf(s, "%13.*g\t", digits, r.observed.q3));
  if (r.f > 1 && !pool) Put(s, std::fprintf(s, "%20.*g\t", digits, ss[r.f][r.f]));
  // Lists the unit names in permuted order, with the same 1-based step as in the report title;
  // contrasts suppress the list and its heading alike.
  if (!contrasts)
    for (int u = 0; u < r.n; ++u) Put(s, std::fprintf(s, "%s\t", r.in.unitNames[r.perm[u] - 1]));
}

// The returned function keeps a copy of the stream pointer, not of the stream, so the file must
// stay open for as long as the run may call it. It reads the options from the record at each call.
ManovaIntermediateFn ManovaIntermediateOutput(FILE* s, int language) {
  return [s, language](const ManovaResult& r, int a) {
    const manovaInput& in = r.in;
    // Runs on an alternative statistic have only the full report; the intermediate table is not
    // written for them.
    if (r.alternative != 0) {
      if (in.printEachPermutation)
        PrintManovaAlternativeReport(s, r, language, in.unitNames, true, a);
      return;
    }
    if (in.printEachPermutation) {
      // A balanced run repeats the header of the observed data before each
      // permutation.
      if (a > 0 && r.subsampling)
        PrintManovaReport(s, r, language, in.unitNames, in.digits, in.dataKind, in.removedFactors,
                          false, true, 0);
      // A subsampled run therefore prints nothing for a = 0 and two reports for a = 1, first with
      // number 0 and then with number 1. Other runs print exactly one report per call.
      if (a > 0 || !r.subsampling)
        PrintManovaReport(s, r, language, in.unitNames, in.digits, in.dataKind, in.removedFactors,
                          false, true, a);
    }
    if (in.printIntermediateTable) PrintManovaIntermediateRow(s, r, language, in.digits, a);
  };
}

// Builds the console callback, which captures the language by value. It picks one of three texts:
// test numbers are left out for test 1, and the thread count is given for parallel runs.
ManovaProgressFn ManovaProgressLine(int language) {
  return [language](const ManovaProgress& p) {
    // The final call carries no figures to show; it only removes the progress line from the
    // console.
    if (p.done) {
      ClearLine();
      return;
    }
    const Words L{language};
    // The longest text has 31 fixed characters and five integers; at 11 characters each for 32-bit
    // values that makes 86 plus the terminator, within 96. snprintf would cut a longer
    // translation.
    char text[96];
    if (p.run == ManovaProgress::kParallel && p.testNumber != 1)
      std::snprintf(text, sizeof text,
                    L("Test: %d %d Permutation: %d %d   CPUs: %d",
                      "Teste: %d %d Permutacao: %d %d   CPUs: %d"),
                    p.testNumber, p.nTests, p.permutations, p.count, p.threads);
    else if (p.run == ManovaProgress::kParallel)
      std::snprintf(text, sizeof text,
                    L("Permutation: %d %d   CPUs: %d", "Permutacao: %d %d   CPUs: %d"),
                    p.permutations, p.count, p.threads);
    else if (p.run == ManovaProgress::kSerial && p.testNumber != 1)
      std::snprintf(text, sizeof text,
                    L("Test: %d %d Permutation: %d %d", "Teste: %d %d Permutacao: %d %d"),
                    p.testNumber, p.nTests, p.permutations, p.count);
    else
      std::snprintf(text, sizeof text, L("Permutation: %d %d", "Permutacao: %d %d"), p.permutations,
                    p.count);
    HandleEventInfoWhere2(text);
  };
}

// --- the object's printers --------------------------------------------------------

void RandomizationTestManova::PrintManovaResults(FILE* s, char** unitNames, int digits,
                                                 int dataKind, int* removedFactors,
                                                 bool restrictedNote, bool intermediate, int a) {
  // Remembers the stream of the latest report in the object before anything is written to it.
  report_ = s;
  PrintManovaReport(s, r_, in_.language, unitNames, digits, dataKind, removedFactors,
                    restrictedNote, intermediate, a);
}

// Final report with the restricted-scheme note left to the caller; intermediate is false, so the
// permutation number 0 is not printed.
void RandomizationTestManova::PrintManovaResults(FILE* s, char** unitNames, int digits,
                                                 int dataKind, int* removedFactors,
                                                 bool restrictedNote) {
  PrintManovaResults(s, unitNames, digits, dataKind, removedFactors, restrictedNote, false, 0);
}

// Final report without the restricted note. The unit names come last here, and this different
// parameter order is what separates it from the other overloads.
void RandomizationTestManova::PrintManovaResults(FILE* s, int digits, int dataKind,
                                                 int* removedFactors, char** unitNames) {
  PrintManovaResults(s, unitNames, digits, dataKind, removedFactors, false, false, 0);
}

// Shortest form, for raw data. Kind 0 makes the null removedFactors acceptable, as PrintDataNote
// then never reads it, and it also lets the group means be printed.
void RandomizationTestManova::PrintManovaResults(FILE* s, char** unitNames, int digits) {
  PrintManovaResults(s, unitNames, digits, 0, nullptr, false, false, 0);
}

// The alternative-statistic report prints its group means with the input's
// digits, so digits is not used.
void RandomizationTestManova::PrintManovaResults(FILE* s, char** unitNames, int digits,
                                                 bool intermediate, int a) {
  (void)digits;
  report_ = s;
  PrintManovaAlternativeReport(s, r_, in_.language, unitNames, intermediate, a);
}

// Writes a single table row. Calls should begin with a = 0, because that call alone prints the
// column headings.
void RandomizationTestManova::PrintManovaIntermResults(FILE* s, int digits, int a) {
  report_ = s;
  PrintManovaIntermediateRow(s, r_, in_.language, digits, a);
}
