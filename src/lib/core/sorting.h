// Comparators for the standard quick sort, and pointer exchanges.
#pragma once

// ints ascending / descending: the difference of the two values (its sign when
// the difference does not fit in an int).
int compareInt(const void* a, const void* b);
int compareIntDecreasing(const void* a, const void* b);
// 1, -1 or 0 for ascending order; -1, 1 or 0 for descending order.
int compareDouble(const void* a, const void* b);
int compareDoubleDecreasing(const void* a, const void* b);
int compareFloat(const void* a, const void* b);
int compareFloatDecreasing(const void* a, const void* b);
// Arrays of row pointers (double* / float*), ordered by the first element of
// each row.
int compare2Double(const void* a, const void* b);
int compare2DoubleDecreasing(const void* a, const void* b);
int compare2Dfloat(const void* a, const void* b);
int compare2DfloatDecreasing(const void* a, const void* b);
// Arrays of texts (char*), byte order.
int compareStr(const void* a, const void* b);

// Exchanges entries i and j of an array of pointers.
template <class T>
void swap(T** array, int i, int j) {
  T* t = array[i];
  array[i] = array[j];
  array[j] = t;
}

// Exchanges two pointers.
template <class T>
void swapArray1D(T*& p, T*& q) {
  T* t = p;
  p = q;
  q = t;
}
