// Interactive redundancy analysis dialog.
#include "app/rda/rda_dialog.h"

#include <cstdio>
#include <string>

#include "app/console/console.h"
#include "app/console/readers.h"
#include "lib/core/dim.h"
#include "lib/core/fatal.h"
#include "lib/core/file_input.h"
#include "lib/stats/regression.h"

namespace {

constexpr std::size_t kMaxFileName = 49;
const char kTitle[] = "Analise de Redundancia (RDA)\n";
const char kReference[] = "cf. Legendre & Legendre 1998, p.579-594.\n";

void WriteMatrix(FILE* file, const char* title, int rows, int cols, double** M) {
  std::fputs(title, file);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) std::fprintf(file, "%g\t", M[i][j]);
    std::fputs("\n", file);
  }
  std::fputs("\n", file);
}

// Reads the data of one analysis and writes the report.  A fatal code 2 of
// the strict reader (which closes the data file) leaves through the
// exception after the report file is closed.
void Analyse(FILE* data, FILE* report, const std::string& name, bool detailed) {
  // Takes over both files. On a FatalError from reading, data is already closed, by the reader or
  // by the size check, so the handler closes the report alone; closing data again there would be
  // an error.
  int n = 0, q = 0, p = 0;
  try {
    // Written before any reading, so a rejected data file still leaves this heading in the
    // appended report.
    std::fputs("=============================================================\n", report);
    std::fputs(kTitle, report);
    std::fputs(kReference, report);
    freadck(data, "%d", &n, "input.txt");
    freadck(data, "%d", &q, "input.txt");
    freadck(data, "%d", &p, "input.txt");
    // Must come before the matrices are allocated with these sizes. A file with n = 1 is refused
    // here.
    if (n < 2 || q < 1 || p < 1) {
      // Sizes that no analysis can use count as a malformed file.
      std::fclose(data);
      std::fprintf(stderr, "\nfile %s ", "input.txt");
      throw FatalError(kFatalEndOfFile);
    }
    std::fprintf(report, "\nDADOS: \t%s\n", name.c_str());
    std::fprintf(report, "Numero de unidades amostrais: \t%d\n", n);
    std::fprintf(report, "Numero de variaveis em y: \t%d\n", q);
    std::fprintf(report, "Numero de variaveis em x: \t%d\n", p);
    Dim2<double> Y(n, q), X(n, p);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < q; ++j) freadck(data, "%lf", &Y[i][j], "input.txt");
    }
    WriteMatrix(report, "\nMatriz y:\n", n, q, Y);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < p; ++j) freadck(data, "%lf", &X[i][j], "input.txt");
    }
    WriteMatrix(report, "\nMatriz x:\n", n, p, X);
    // Closed before the analysis, so a fatal error in RDA_Report finds data closed, just as a
    // reading error does.
    std::fclose(data);
    RDA_Report(n, q, p, Y, X, report, detailed);
  } catch (const FatalError&) {
    std::fclose(report);
    throw;
  }
  std::fputs("\n\n\n", report);
  std::fclose(report);
}

}  // namespace

int rda() {
  for (;;) {
    std::fputs(kTitle, out);
    std::fputs(kReference, out);
    std::fputs("Especifique nome do arquivo de dados: ", out);
    std::fflush(out);
    std::string name;
    ReadStringIn("%s", name);
    // A longer name is cut to 49 characters, and the cut name is what gets opened and reported.
    if (name.size() > kMaxFileName) name.resize(kMaxFileName);

    FILE* data = fopenck(name, "", "r");
    if (data == nullptr) continue;
    // Append mode keeps the reports of earlier analyses.
    FILE* report = fopenck("tolvak.txt", "", "a");
    if (report == nullptr) {
      std::fclose(data);
      continue;
    }
    std::fputs("Apresentar resultados resumidos(r) ou detalhados(d)? ", out);
    std::fflush(out);
    bool detailed = false;
    try {
      detailed = ScanChar(in, "r d", "keyboard") == 'd';
    } catch (const FatalError&) {
      // Analyse has not taken over the files yet, so they are closed here when the console input
      // ends.
      std::fclose(data);
      std::fclose(report);
      throw;
    }
    try {
      Analyse(data, report, name, detailed);
    } catch (const FatalError& e) {
      // Only the code for a bad or short data file returns to the start; other fatal errors leave
      // the dialog. Both files are closed by then.
      if (e.code() != kFatalEndOfFile) throw;
      continue;  // a bad or short data file: start again
    }
    std::fputs("\nExaminar resultados no arquivo tolvak.txt.\n\n\n", out);
    std::fputs("Executar nova analise(n) ou sair(s)? ", out);
    std::fflush(out);
    // The answer n falls through to the next round of the loop.
    if (ScanChar(in, "n s", "keyboard") == 's') return 1;
  }
}
