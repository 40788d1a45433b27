// The screen header of every dialog.
#pragma once

// Title, the session's short name (unless no session is open) and a line of
// dashes.
void Menu(const char* title);
