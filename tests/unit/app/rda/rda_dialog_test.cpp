// The interactive redundancy analysis: files that cannot be opened or that
// end early bring the dialog back to its start; the end of the keyboard is
// fatal.
#include "app/rda/rda_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/console/console.h"
#include "lib/core/fatal.h"
#include "support/text_files.h"

namespace {

// Each test runs in its own temporary directory, made current, so that relative file names resolve
// there. Keyboard and console are temporary files bound in place of stdin and stdout.
class RdaDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/rda_dialog_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Bind the standard streams again before closing the temporary ones, or the console would be
    // left with closed files.
    BindConsole(stdin, stdout);
    if (keyboard_ != nullptr) std::fclose(keyboard_);
    if (console_ != nullptr) std::fclose(console_);
    // Leave the directory before removing it, otherwise later tests would start in one that is
    // gone.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& name, const std::string& text) {
    test_support::WriteFileText(name, text);
  }
  // All answers are written ahead; the rewind makes reading start at the first, and after the last
  // the dialog meets end of file. Call it once per test, since TearDown closes just the latest
  // pair.
  void Type(const std::string& text) {
    keyboard_ = std::tmpfile();
    console_ = std::tmpfile();
    std::fputs(text.c_str(), keyboard_);
    std::rewind(keyboard_);
    BindConsole(keyboard_, console_);
  }
  std::string Read(const std::string& name) { return test_support::FileText(name); }
  std::string Console() { return test_support::StreamText(console_); }
  // The search resumes one character further on, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  static int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  std::string dir_;
  std::filesystem::path old_;
  FILE* keyboard_ = nullptr;
  FILE* console_ = nullptr;
};

// Four units, two y variables and one x variable, then the y rows and the x rows: 3 + 8 + 4
// numbers.
const char kGood[] = "4 2 1\n1 2\n2 1\n4 5\n3 3\n0\n1\n2\n4\n";

TEST_F(RdaDialogTest, RecoversFromMissingAndShortFiles) {
  Write("good.txt", kGood);
  // The header promises eight y values, but three follow.
  Write("short.txt", "4 2 1\n1 2\n2\n");
  Type("absent.txt\nshort.txt\nr\ngood.txt\nd\ns\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(rda(), 1);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("\ncan't open absent.txt \n"), std::string::npos);
  // The early end is reported under input.txt, not under the typed name short.txt.
  EXPECT_NE(errors.find("\nfile input.txt "), std::string::npos);
  const std::string console = Console();
  // One prompt for each typed file name: both failures brought the question back, and r, d and s
  // answered other questions.
  EXPECT_EQ(Count(console, "Especifique nome do arquivo de dados: "), 3);
  EXPECT_EQ(Count(console, "\nExaminar resultados no arquivo tolvak.txt.\n\n\n"), 1);
  const std::string report = Read("tolvak.txt");
  EXPECT_NE(report.find("\nDADOS: \tgood.txt\nNumero de unidades amostrais: \t4\n"
                        "Numero de variaveis em y: \t2\nNumero de variaveis em x: \t1\n"
                        "\nMatriz y:\n1\t2\t\n2\t1\t\n4\t5\t\n3\t3\t\n"),
            std::string::npos);
  for (const char* title :
       {"\nMatriz xTx:\n", "\nMatriz S inversa:\n", "\nEscores de variaveis em X para biplots:\n",
        "\nAutovalores nao-canonicos (espaco definido pelas variaveis yRes = y-yP): \n",
        "\nAnalise de Componentes Principais com a matriz Y (ordenacao nao-canonica)\n"}) {
    EXPECT_EQ(Count(report, title), 1) << title;
  }
  EXPECT_EQ(report.substr(report.size() - 3), "\n\n\n");
}

TEST_F(RdaDialogTest, EndOfKeyboardIsFatal) {
  Write("short.txt", "3 1\n");
  Type("short.txt\nr\n");
  testing::internal::CaptureStderr();
  try {
    rda();
    FAIL() << "rda returned";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code(), kFatalEndOfFile);
  }
  // Ends the capture and drops its text; googletest allows one stderr capture at a time.
  testing::internal::GetCapturedStderr();
}

}  // namespace
