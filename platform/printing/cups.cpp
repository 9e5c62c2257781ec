// The CUPS destinations: their names, the default among them, each one's
// resolution, sheet and margins, and handing a finished PDF to one. Without a
// CUPS server there are simply no destinations.
#include <cups/cups.h>

#include "printing/printers.h"

namespace plat::printing {

namespace {

// The resolution used when the destination reports none, or reports a non-positive one.
constexpr int kFallbackDpi = 600;

// "name" or "name/instance", as lpstat shows destinations.
std::string FullName(const cups_dest_t& dest) {
    std::string name = dest.name ? dest.name : "";
    if (dest.instance && *dest.instance) name += std::string("/") + dest.instance;
    return name;
}

// Splits at the first slash: "office/duplex" gives name "office" and instance "duplex", while
// "office" passes a null instance. Callers must free the result with cupsFreeDests(1, dest).
cups_dest_t* Lookup(const std::string& full) {
    const std::size_t slash = full.find('/');
    const std::string name = full.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : full.substr(slash + 1);
    return cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), instance.empty() ? nullptr : instance.c_str());
}

}  // namespace

// With no destinations the count is 0 and the list is empty. If several destinations are marked
// default, the last one wins.
std::vector<std::string> CupsDestinations(std::string& defaultName) {
    defaultName.clear();
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(FullName(dests[i]));
        // The name is copied out of the array before cupsFreeDests releases it.
        if (dests[i].is_default) defaultName = names.back();
    }
    cupsFreeDests(count, dests);
    return names;
}

// Answers false only when the destination cannot be found. Otherwise the geometry comes from the
// default media, or from the locale's paper when no usable size is reported.
bool CupsGeometry(const std::string& name, PageGeometry& geometry) {
    cups_dest_t* dest = Lookup(name);
    if (!dest) return false;
    int dpiX = kFallbackDpi, dpiY = kFallbackDpi;
    cups_size_t size{};
    bool sized = false;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        if (ipp_attribute_t* res = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
            int y = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            const int x = ippGetResolution(res, 0, &y, &units);
            if (x > 0 && y > 0) {
                // Dots per centimetre are turned into dots per inch, rounded. Example: 118 × 2.54
                // = 299.72, plus 0.5, gives 300.
                dpiX = units == IPP_RES_PER_CM ? static_cast<int>(x * 2.54 + 0.5) : x;
                dpiY = units == IPP_RES_PER_CM ? static_cast<int>(y * 2.54 + 0.5) : y;
            }
        }
        // A default media size counts only when both its width and its length are positive.
        sized = cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0 &&
                size.width > 0 && size.length > 0;
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    geometry = sized ? SheetGeometry(dpiX, dpiY, size.width, size.length, size.left, size.top, size.right, size.bottom)
                     : LocalePaper(dpiX, dpiY);
    return true;
}

bool CupsSubmit(const std::string& name, const std::string& file, const std::string& title) {
    cups_dest_t* dest = Lookup(name);
    if (!dest) return false;
    // The file is sent with the destination's own saved options, which carry any instance
    // settings.
    const int job =
        cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, file.c_str(), title.c_str(), dest->num_options, dest->options);
    cupsFreeDests(1, dest);
    // A positive job id means the server accepted the job, not that it has printed.
    return job > 0;
}

}  // namespace plat::printing
