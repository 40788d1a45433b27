// Data sets derived from another session's formatted data, and the merging of
// two sessions' formatted data.
#pragma once

// Derives this session's data set from the file whichFormda of the session
// tempSession and writes it to sessionName + formdaExt (then in whichFormda).
// Returns 1 when written (the built data set is still loaded), 0 when nothing
// was written.
int PickSomeFormda();

// Joins the loaded data set (from the file dataName) with the formatted data
// of the file `second` and writes the result to sessionName + formdaExt (then
// in whichFormda).  Returns 1 when merged and written, 0 when refused (a
// message has been shown, nothing was written and the loaded set is as it
// was; the caller releases it).
int MergeFormda(const char* second);

// --- the community transformations ------------------------------------------------
// Asks how the n communities form pairs for the change between them: *pairs =
// n / 2; pairOf[c] = 1-based pair of community c (0 for a community left
// without a pair when n is odd); labels[p] = label of pair p + 1 (at most 4
// characters; rows of at least 5 characters, n / 2 rows).
void SettingNewReleves(int n, int* pairs, int* pairOf, char** labels);

// Block means of the rows x cols table A over row groups and column groups
// (1-based group numbers in rowGroup and colGroup): out[g][h] is the mean of
// the present cells of A in the rows of group g + 1 and the columns of group
// h + 1; -999 cells are left out of sums and counts, and a block without a
// present cell (a group without members) is -999.  Mode 1 then rescales the
// present cells so that the table keeps the grand total of its blocks' sums.
// Rows or columns whose group number lies outside the groups are left out.
// result has rowGroups rows of colGroups cells, allocated by the caller.
void ConcentrateGroups(int rows, int cols, double** A, double** result, int rowGroups,
                       int* rowGroup, int colGroups, int* colGroup, int mode);

// Change between the two columns of each pair: for each pair p and each
// column j of pair p, in column order, result[r][p - 1] = A[r][j] - result[r][p - 1]
// (result zero-filled by the caller, rows x pairs): the first column of a pair is
// copied, the second gives second minus first.  A missing (-999) term makes
// the cell -999.  Columns with a pair number outside 1 .. pairs are skipped.
void ReleveChange(int cols, double** A, double** result, int rows, int pairs, int* pairOf);

// Means over moving windows of w rows (overRows) or columns: rows - w + 1
// result rows (cols - w + 1 result columns), result i the mean of A's rows
// (columns) i .. i + w - 1; -999 values are left out of a mean, and a window
// without a present value gives -999.  *count receives the number of result
// rows (columns); w outside 1 .. rows (cols) gives 0 and writes nothing.  result
// is allocated by the caller with room for the result.
void SplitMovingWinPool(int rows, int cols, double** A, double** result, int w, int* count,
                        bool overRows);
