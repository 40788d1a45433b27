// Group labels: a partition of n objects held as a vector of int labels.
// Groups are taken in ascending order of label; group g (0-based) is the one
// with the g-th smallest distinct label.
#pragma once

// *nGroups = number of distinct labels; list (at least nGroups entries,
// required) receives them in ascending order.
void CountGroups(int n, int* labels, int* nGroups, int* list);
// The same; list may be null, and then only the count is made.
void CountGroupsNew(int n, int* labels, int* nGroups, int* list);
// The same over the objects with sel[i] == 1 only; list may be null.
void CountGroupsSelect(int n, int* labels, int* sel, int* nGroups, int* list);
// Renumbers the labels to 1..k in the order of their former values: each label
// becomes 1 + its rank among the distinct labels.  k is the number of distinct
// labels the caller counted; returns k.
int RenamePartitionLabels(int n, int k, int* labels);
