#include "app/ranking/ranking_driver.h"

// placeholder until the trait ranking is built: returns to the analysis menu
// as if the user went back.
void IFChOrderSearch() {}
