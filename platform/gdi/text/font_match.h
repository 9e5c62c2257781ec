// Font matching: turns what a program asks for (face name, weight, italic,
// pitch and family) into one installed outline font file, through fontconfig.
//
// A face name is honoured when fontconfig serves it by that name or by one of
// the names the system configuration binds strongly to it (metric-compatible
// substitutes such as a serif face for a well-known serif name). Otherwise the
// request falls back to a generic face chosen from the pitch and family bits,
// with the requested weight. Results are cached process-wide, so a request
// reaches fontconfig only the first time it is seen.
#pragma once

#include <string>

namespace plat::gdi::text {

struct FontRequest {
    std::string face;  // may carry a trailing style word, "Courier New Bold"
    int weight = 0;    // 0 default, 100..900
    bool italic = false;
    unsigned char pitchAndFamily = 0;

    bool operator==(const FontRequest&) const = default;
};

struct MatchedFont {
    std::string file;  // empty when nothing usable is installed
    int index = 0;     // face index inside the file
    std::string family;
    bool nameHonoured = false;  // the face name (or a strong substitute) was found
};

// Thread-safe; the same request always gives the same answer within a run.
MatchedFont MatchFont(const FontRequest& request);

// Splits a trailing style word off a face name: "Courier New Bold" gives
// "Courier New" with bold true. Only whole words at the end are taken.
struct FaceStyle {
    std::string family;
    bool bold = false;
    bool italic = false;
};
FaceStyle SplitStyleWords(const std::string& face);

}  // namespace plat::gdi::text
