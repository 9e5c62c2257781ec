// The bundled font set of the browser build (see font_set.h). The files are
// the Debian packages' own (fonts-dejavu-core, fonts-liberation2,
// fonts-urw-base35), copied in by the web build.
#include "display/web/font_set.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace plat::gdi::text {
namespace {

// One bundled family: its files by style (regular, bold, italic, bold italic;
// empty where the family has only the regular one).
struct Family {
    const char* name;
    const char* files[4];
};

constexpr Family kFamilies[] = {
    {"DejaVu Sans", {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {"DejaVu Serif",
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
    {"DejaVu Sans Mono",
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-BoldOblique.ttf"}},
    {"Liberation Sans",
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"}},
    {"Liberation Serif",
     {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
      "LiberationSerif-BoldItalic.ttf"}},
    {"Liberation Mono",
     {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
      "LiberationMono-BoldItalic.ttf"}},
    {"Z003", {"Z003-MediumItalic.otf", "", "", ""}},
    {"D050000L", {"D050000L.otf", "", "", ""}},
};

// Names bound to a bundled family as the desktop's font configuration binds
// them (metric-compatible faces and the generic families).
struct Alias {
    const char* name;
    const char* family;
};

constexpr Alias kAliases[] = {
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"sans-serif", "DejaVu Sans"},
    {"serif", "DejaVu Serif"},
    {"monospace", "DejaVu Sans Mono"},
    {"cursive", "Z003"},
    {"fantasy", "D050000L"},
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const Family* Find(const std::string& name) {
    const std::string lower = Lower(name);
    for (const Family& f : kFamilies) {
        if (Lower(f.name) == lower) return &f;
    }
    for (const Alias& a : kAliases) {
        if (lower == a.name) return Find(a.family);
    }
    return nullptr;
}

bool Readable(const std::string& file) {
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

MatchedFont Pick(const Family& family, int weight, bool italic, bool honoured) {
    const bool bold = weight >= 600;
    const int wanted = (bold ? 1 : 0) + (italic ? 2 : 0);
    // The nearest style present: the asked one, then without bold, then regular.
    for (int style : {wanted, wanted & 2, 0}) {
        if (!*family.files[style]) continue;
        std::string file = std::string("/fonts/") + family.files[style];
        if (Readable(file)) return MatchedFont{file, 0, family.name, honoured};
    }
    return MatchedFont{};
}

}  // namespace

MatchedFont MatchBundledFont(const std::string& family, int weight, bool italic, const char* generic,
                             bool genericItalic) {
    if (!family.empty()) {
        if (const Family* f = Find(family)) {
            MatchedFont m = Pick(*f, weight, italic, true);
            if (!m.file.empty()) return m;
        }
    }
    if (const Family* f = Find(generic)) return Pick(*f, weight, italic || genericItalic, false);
    return MatchedFont{};
}

}  // namespace plat::gdi::text
