// Option K of the analysis menu: the trait ranking.
#pragma once

void IFChOrderSearch();
