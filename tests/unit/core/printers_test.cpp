/*
 * Compares the exact text that the matrix and vector printers write, including tabs, measured
 * widths and wrapped lines. Each test gets a new temporary file from the fixture, lets one or more
 * printers write to it and reads everything back through Text. The column limit is bound by
 * pointer outside the fixture, so it has to be unbound after each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lib/core/dim.h"
#include "lib/core/printers.h"
#include "support/matrix_fixture.h"

namespace {

// Collects what a printer writes.
class Printed : public ::testing::Test {
 protected:
  void SetUp() override { file_ = std::tmpfile(); }
  // Tests bind the address of a local variable, which is gone by now; without the reset a later
  // printer could read through a dangling pointer.
  void TearDown() override {
    BindMaxColsPrint(nullptr);
    std::fclose(file_);
  }
  // Rewinds but does not shorten the file, so a printer called afterwards writes over the old text
  // from the start.
  std::string Text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string s;
    for (int c; (c = std::getc(file_)) != EOF;) s.push_back(static_cast<char>(c));
    std::rewind(file_);
    return s;
  }
  FILE* file_ = nullptr;
};

using matrix_test::MatrixOf;

TEST_F(Printed, MatrixTabWithThreeDigits) {
  auto m = MatrixOf(2, 2, {1, 2.5, 1.0 / 3, 1000});
  // Three significant digits turn 1/3 into 0.333 and 1000, which needs four, into 1e+03. A tab
  // follows the last cell of a row too.
  EXPECT_EQ(PrintMatrixTab(file_, 2, 2, m, 3), 1);
  EXPECT_EQ(Text(), "1\t2.5\t\n0.333\t1e+03\t\n");
}

TEST_F(Printed, MatrixMeasuresItsWidth) {
  auto m = MatrixOf(1, 2, {1, 123.456});
  EXPECT_EQ(GetWidthMax(1, 2, m, 6), 7);
  // Width 0 asks the printer to measure the cells itself; it returns the width used, here the 7
  // characters of 123.456.
  EXPECT_EQ(PrintMatrix(file_, 1, 2, m, 6, 0), 7);
  EXPECT_EQ(Text(), "      1\t123.456\t\n");
}

TEST_F(Printed, AlignedRowsWrapAfterMaxColsPrint) {
  int maxCols = 10;
  BindMaxColsPrint(&maxCols);
  auto m = MatrixOf(1, 5, {1, 2, 3, 4, 5});
  // Each cell adds its width of 4 and 1 for the tab. A line wraps only above the limit, so the
  // third cell, starting at exactly 10, still fits.
  EXPECT_EQ(PrintMatrix(file_, 1, 5, m, 6, 4), 4);
  // Running widths before the cells: 0, 5, 10, 15 (wrap), 5.
  EXPECT_EQ(Text(), "   1\t   2\t   3\t\n    \t   4\t   5\t\n");
}

TEST_F(Printed, VectorWrapRestartsAtTheLabelWidth) {
  int maxCols = 6;
  BindMaxColsPrint(&maxCols);
  double x[] = {1, 2, 3};
  int order[] = {3, 1, 2};
  // The order counts positions from 1, so 3 picks x[2]. Wrapped lines open with 4 blanks, the
  // label width, which keeps the values in one column.
  EXPECT_EQ(PrintVector(file_, 3, x, 6, 2, 4, order), 2);
  // Running width starts at 4: 4, 7 (wrap, back to 4), 7 (wrap).
  EXPECT_EQ(Text(), " 3\t\n    \t 1\t\n    \t 2\t\n");
}

TEST_F(Printed, OrderPrintsThePositionsGiven) {
  double x[] = {10, 20};
  int order[] = {2, 1};
  PrintVectorTab(file_, 2, x, 6, order);
  int k[] = {7, 8};
  PrintVectorTab(file_, 2, k, order);
  PrintVectorTab(file_, 2, k);
  const char* texts[] = {"a", "bb"};
  PrintStringVectorTab(file_, 2, texts, order);
  std::string labels[] = {"x", "yy"};
  PrintStringVector(file_, 2, labels, 3, 0);
  EXPECT_EQ(Text(), "20\t10\t\n8\t7\t\n7\t8\t\nbb\ta\t\n  x\t yy\t\n");
}

TEST_F(Printed, HalfMatrices) {
  auto m = MatrixOf(3, 3, {1, 4, 9, 4, 1, 16, 9, 16, 1});
  // Blank cells of full width replace the part left out, so the columns stay aligned.
  PrintHalfMatrix(file_, 3, m, 1, 6);
  // Offset 1, n = 3: two rows, cells (0,1), (0,2) and (1,2); width 2 measured
  // over the whole matrix.
  EXPECT_EQ(Text(), "  \t 4\t 9\t\n  \t  \t16\t\n");
}

TEST_F(Printed, HalfMatrixWithSquareRoots) {
  auto m = MatrixOf(2, 2, {0, 16, 16, 0});
  // The width is measured on the roots: 16 would need two characters, but its root 4 needs one.
  PrintHalfMatrix(file_, 2, m, 0, 6, true);
  EXPECT_EQ(Text(), "0\t4\t\n \t0\t\n");
}

TEST_F(Printed, HalfAndLowerTabForms) {
  auto m = MatrixOf(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  PrintLowerHalfMatrixTab(file_, 3, m, 6);
  EXPECT_EQ(Text(), "1\t\n4\t5\t\n7\t8\t9\t\n");
  // A new file keeps the text already checked out of the next comparison; TearDown closes
  // whichever file is held last.
  std::fclose(file_);
  file_ = std::tmpfile();
  PrintHalfMatrixTab(file_, 3, m, 1);  // rows 0 and 1, in full
  // Writes the cells just below the diagonal, (1,0) and (2,1), which hold 4 and 8.
  PrintNeighborRese(file_, 3, m, 6);
  // Writes the cells above the diagonal, 2, 3 and 6, on one line with no line break at the end.
  PrintHalfMatrix_row(file_, 3, m, 1);
  EXPECT_EQ(Text(), "1\t2\t3\t\n4\t5\t6\t\n4\t8\t\n2\t3\t6\t");
}

TEST_F(Printed, OnePerLineForms) {
  auto m = MatrixOf(2, 2, {1, 2, 3, 4});
  PrintLowerHalfMatrix_ff(file_, 2, m, 6, false);
  // The last argument includes the diagonal: false gave only 3, true gives 1, 3 and 4.
  PrintLowerHalfMatrix_ff(file_, 2, m, 6, true);
  PrintHalfMatrix_ff(file_, 2, m, 0);
  Dim2<float> f(1, 1);
  f[0][0] = 0.1f;
  // Eleven significant digits show more than a float holds, so 0.1f appears as its nearest stored
  // value.
  PrintHalfMatrix_ff(file_, 1, f, 0);
  EXPECT_EQ(Text(), "3\n1\n3\n4\n1\n2\n4\n0.10000000149\n");
}

TEST_F(Printed, LowerHalfAlignedAndTranspose) {
  auto m = MatrixOf(2, 3, {1, 2, 3, 40, 5, 6});
  PrintMatrixTab_T(file_, 2, 3, m, 6);
  EXPECT_EQ(PrintLowerHalfMatrix(file_, 2, m, 6, 0), 2);
  EXPECT_EQ(Text(), "1\t40\t\n2\t5\t\n3\t6\t\n 1\t\n40\t 5\t\n");
}

TEST_F(Printed, IntegerCharacterAndUnsignedCells) {
  Dim2<int> i(1, 2);
  i[0][0] = -1;
  i[0][1] = 2;
  Dim2<char> c(1, 2);
  c[0][0] = 'a';
  c[0][1] = 'b';
  Dim2<unsigned long> u(1, 1);
  // The largest 64-bit value would come out as -1 if it passed through a signed type.
  u[0][0] = 18446744073709551615ul;
  PrintMatrixTab(file_, 1, 2, i);
  PrintMatrixTab(file_, 1, 2, c);
  PrintMatrixTab(file_, 1, 1, u);
  EXPECT_EQ(Text(), "-1\t2\t\na\tb\t\n18446744073709551615\t\n");
}

TEST_F(Printed, HugeDigitsAndWidthsAreBounded) {
  auto m = MatrixOf(1, 1, {0.1});
  PrintMatrixTab(file_, 1, 1, m, 2147483647);
  std::string exact = Text();
  std::fclose(file_);
  file_ = std::tmpfile();
  // The stored value of 0.1 has 55 significant digits, so both requests exceed it and must give
  // the same text.
  PrintMatrixTab(file_, 1, 1, m, 800);
  EXPECT_EQ(Text(), exact);
  EXPECT_EQ(exact.substr(0, 20), "0.100000000000000005");
  // The sum is made in long long because it does not fit an int.
  EXPECT_EQ(PrintWidth(2147483647LL + 6), 65536);
  EXPECT_EQ(PrintDigits(-5), -1);
}

TEST_F(Printed, PositionedWritingFillsCellsColumnByColumn) {
  // Two cells, each with room for two values of 15 characters.
  std::fputs(std::string(60, '.').c_str(), file_);
  // Each entry is the file offset for the next value of its cell and moves on by 15 per call: 0,
  // 15, 30 and 30, 45, 60.
  long pos[2] = {0, 30};
  double first[] = {1, 2};
  double second[] = {-3, 4};
  PrintVector_bi(file_, 2, first, pos);
  PrintVector_bi(file_, 2, second, pos);
  EXPECT_EQ(pos[0], 30);
  EXPECT_EQ(pos[1], 60);
  EXPECT_EQ(Text(),
            "  1.000000e+00  -3.000000e+00   2.000000e+00   4.000000e+00 ");
}

}  // namespace
