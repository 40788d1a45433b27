#include "app/setup/data_for_session.h"

// placeholder until the data-for-session dialog is built: behaves as if the
// user chose to go back to the main menu.
int SetFormda() { return 1; }
