// The file dialogs' use of the desktop's chooser, open to tests.
#pragma once

#include <string>

#include "plat/dialogs.h"

namespace plat::dialogs {

enum class ChooserResult { Chosen, Cancelled, Failed };

// Runs zenity, else kdialog, found on PATH, for the request: directly with an
// argument vector (title, initial name, the filter's patterns in both letter
// cases; for saving, overwrite confirmation). Chosen with the path it printed,
// Cancelled when the user cancelled, Failed when none is installed or it could
// not ask.
ChooserResult DesktopChooser(const OPENFILENAMEA* request, bool save, std::string& path);

}  // namespace plat::dialogs
