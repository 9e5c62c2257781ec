// Font matching through fontconfig, with a process-wide cache of answers.
#include "gdi/text/font_match.h"

#ifdef __EMSCRIPTEN__
#include "display/web/font_set.h"
#else
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cctype>
#include <mutex>
#include <sstream>
#include <vector>

namespace plat::gdi::text {

namespace {

// Lowercases byte by byte, casting to unsigned char first so that bytes above 127 are valid
// arguments to std::tolower; family names are compared in this form.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The generic family that stands in for a face that is not installed.
struct Generic {
    // family is a fontconfig generic family name, mono also requires monospace spacing, and italic
    // forces a slanted request even when none was asked for.
    const char* family;
    bool mono;
    bool italic;
};

// The low two bits hold the pitch and the high nibble the family. Fixed pitch wins before the
// family is looked at: 0x31 gives monospace, while 0x32 (modern, variable pitch) gives sans-serif.
Generic GenericFor(unsigned char pitchAndFamily) {
    const int pitch = pitchAndFamily & 0x03;
    const int family = pitchAndFamily & 0xF0;
    if (pitch == 1) return {"monospace", true, false};
    switch (family) {
        case 0x10:
            return {"serif", false, false};
        case 0x20:
            return {"sans-serif", false, false};
        case 0x30:  // modern: fixed-pitch by nature, unless asked for variable pitch
            return pitch == 2 ? Generic{"sans-serif", false, false} : Generic{"monospace", true, false};
        case 0x40:  // script: a script face, or at least an italic one
            return {"cursive", false, true};
        case 0x50:
            return {"fantasy", false, false};
        default:
            return {"sans-serif", false, false};
    }
}

#ifndef __EMSCRIPTEN__
// Zero or negative means the default and becomes 400. Other values are clamped to 1..1000 before
// conversion from the OpenType scale to fontconfig's scale.
int FcWeight(int weight) {
    if (weight <= 0) weight = 400;
    return FcWeightFromOpenType(std::clamp(weight, 1, 1000));
}

// The chosen font's file and face index within that file, plus every family name it reports.
struct Candidate {
    std::string file;
    int index = 0;
    std::vector<std::string> families;
};

// The best outline font for `pattern` (which is consumed), or nothing.
bool BestOutlineFont(FcPattern* pattern, std::vector<std::string>* strongFamilies, Candidate* out) {
    // Substitution runs before the families are read, so configured aliases show up among them.
    // Weakly bound values are left out so that default fallbacks do not count as asked for.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    if (strongFamilies) {
        FcValue value;
        FcValueBinding binding;
        for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
            if (value.type == FcTypeString && binding != FcValueBindingWeak)
                strongFamilies->push_back(Lower(reinterpret_cast<const char*>(value.u.s)));
        }
    }
    FcResult result = FcResultNoMatch;
    // Sorted best first and trimmed. The pattern is destroyed here on every path, which is why
    // callers must not touch it afterwards.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    bool found = false;
    for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcPattern* font = set->fonts[i];
        FcBool outline = FcFalse;
        FcChar8* file = nullptr;
        // Bitmap fonts and fonts without a file are skipped. The first font that passes is taken,
        // and `found` ends the loop.
        if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        int index = 0;
        // A font without an index keeps 0.
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        out->file = reinterpret_cast<const char*>(file);
        out->index = index;
        FcChar8* family = nullptr;
        for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &family) == FcResultMatch; ++k)
            out->families.push_back(reinterpret_cast<const char*>(family));
        found = true;
    }
    if (set) FcFontSetDestroy(set);
    return found;
}

// The returned pattern belongs to the caller until BestOutlineFont consumes it.
FcPattern* BasePattern(int weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeight(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    return pattern;
}

MatchedFont MatchUncached(const FontRequest& request) {
    MatchedFont matched;
    const FaceStyle style = SplitStyleWords(request.face);
    // "Arial Bold" at weight 400 asks for 700, while weight 900 stays 900.
    const int weight = style.bold ? std::max(request.weight, 700) : request.weight;
    const bool italic = request.italic || style.italic;

    if (!style.family.empty()) {
        FcPattern* pattern = BasePattern(weight, italic);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(style.family.c_str()));
        std::vector<std::string> strong;
        Candidate candidate;
        if (BestOutlineFont(pattern, &strong, &candidate)) {
            for (const std::string& family : candidate.families) {
                // The best sorted font is accepted only if one of its families was strongly
                // requested. Otherwise fontconfig fell back to an unrelated face, and the generic
                // path below decides instead.
                if (std::find(strong.begin(), strong.end(), Lower(family)) != strong.end()) {
                    matched = {candidate.file, candidate.index, family, true};
                    return matched;
                }
            }
        }
    }

    // Reached when the face names no family or no installed font carries it.
    const Generic generic = GenericFor(request.pitchAndFamily);
    FcPattern* pattern = BasePattern(weight, italic || generic.italic);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic.family));
    if (generic.mono) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    Candidate candidate;
    if (BestOutlineFont(pattern, nullptr, &candidate)) {
        // If nothing is found, `matched` keeps its default value. A font with no family name gets
        // an empty one.
        matched = {candidate.file, candidate.index, candidate.families.empty() ? "" : candidate.families[0], false};
    }
    return matched;
}
#else
// The browser build has no fontconfig: the fonts bundled with the program answer.
MatchedFont MatchUncached(const FontRequest& request) {
    // Same style splitting and bold weight rule as the fontconfig build.
    const FaceStyle style = SplitStyleWords(request.face);
    const int weight = style.bold ? std::max(request.weight, 700) : request.weight;
    const Generic generic = GenericFor(request.pitchAndFamily);
    return MatchBundledFont(style.family, weight, request.italic || style.italic, generic.family, generic.italic);
}
#endif

// Failed matches are stored too, so a missing face is searched only once.
struct CacheEntry {
    FontRequest request;
    MatchedFont match;
};

}  // namespace

// Trailing style words are stripped from the end until the first other word, but one word always
// remains. "Times New Roman Bold Italic" gives family "Times New Roman" with bold and italic set.
// "Bold" alone stays the family. Words are rejoined with single spaces.
FaceStyle SplitStyleWords(const std::string& face) {
    std::vector<std::string> words;
    std::istringstream in(face);
    for (std::string w; in >> w;) words.push_back(w);
    FaceStyle style;
    while (words.size() > 1) {
        const std::string last = Lower(words.back());
        if (last == "bold") {
            style.bold = true;
        } else if (last == "italic" || last == "oblique") {
            style.italic = true;
        } else if (last != "regular" && last != "normal") {
            break;
        }
        words.pop_back();
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) style.family += ' ';
        style.family += words[i];
    }
    return style;
}

MatchedFont MatchFont(const FontRequest& request) {
    // A handful of distinct requests per program: a list searched linearly is plenty.
    // Made once and never destroyed, so that no thread meets it destroyed at exit.
    static auto& mutex = *new std::mutex;
    static auto& cache = *new std::vector<CacheEntry>;
    // The lock covers the whole match, including fontconfig calls. Two threads making the same
    // first request therefore match it once, and initialisation happens under the lock.
    std::lock_guard lock(mutex);
    for (const CacheEntry& entry : cache) {
        if (entry.request == request) return entry.match;
    }
#ifndef __EMSCRIPTEN__
    // Initialised lazily on the first cache miss. The result is ignored.
    static const bool initialised = FcInit();
    (void)initialised;
#endif
    MatchedFont match = MatchUncached(request);
    cache.push_back({request, match});
    return match;
}

}  // namespace plat::gdi::text
