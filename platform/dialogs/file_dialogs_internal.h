// The file dialogs' use of the desktop's chooser, open to tests.
#pragma once

#include <optional>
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

// Our own chooser (dialogs/own_dialog.h), shown on the calling thread: the
// name field with a suggested name whose stem starts selected, the working
// folder, the request's file types (choosing one when saving changes the
// name's extension) and the request's flags (a missing folder or file asks
// again; an existing file to save over is confirmed). The chosen path, with
// the request's default extension added to a name without one, and in
// `filterIndex` the type chosen (1-based); nothing when cancelled.
std::optional<std::string> OwnChooser(const OPENFILENAMEA* request, bool save, DWORD& filterIndex);

}  // namespace plat::dialogs
