// Printing in the browser build: no print system to hand jobs to, so the
// printers offered are the file-writing ones only (the PDF printer).
#include "printing/printers.h"

namespace plat::printing {

std::vector<std::string> CupsDestinations(std::string& defaultName) {
    defaultName.clear();
    return {};
}

bool CupsGeometry(const std::string&, PageGeometry&) {
    return false;
}

bool CupsSubmit(const std::string&, const std::string&, const std::string&) {
    return false;
}

}  // namespace plat::printing
