// The self-update, run once per launcher run when the login page has first loaded.
#pragma once

namespace qelmar {

// Trims the update log, asks the interface server and, when told to, downloads the new
// launcher and hands over to it (the process then ends inside this call).
void RunUpdate();

}  // namespace qelmar
