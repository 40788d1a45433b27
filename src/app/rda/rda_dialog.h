// Interactive redundancy analysis: asks for a data file (n, q, p, then Y as
// n rows of q values and X as n rows of p values), the level of detail, and
// appends a Portuguese report to "tolvak.txt"; repeats until the user leaves.
#pragma once

// A data file that cannot be opened, or that ends or holds a bad item before
// its data are complete, brings the dialog back to its start.  The end of the
// console input is fatal (code 2) as everywhere.  Returns 1.
int rda();
