// Stand-ins for the derivation and merging of formatted data, which are not
// built yet: they write nothing and say so, and the dialog shows its options
// again.
#include <cstdio>

#include "app/console/console.h"
#include "app/setup/derived_data.h"

int PickSomeFormda() {
  std::fputs("\nModifying the formatted data of another session is not yet available.\n", out);
  return 0;
}

int MergeFormda(const char* /*second*/) {
  std::fputs("\nMerging formatted data from two sessions is not yet available.\n", out);
  return 0;
}
