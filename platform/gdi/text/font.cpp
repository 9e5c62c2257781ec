// Scaled fonts: FreeType faces shared process-wide, glyphs rendered once in
// monochrome and kept as pixel runs, and the measuring and drawing of strings.
//
// Invariants:
// - A face (FT_Face) is opened once per file and index and never closed; its
//   mutex guards every FreeType call on it, because FreeType faces are not
//   thread-safe. Each scaled font owns an FT_Size on the shared face and
//   activates it under that mutex before loading a glyph.
// - A scaled font's glyph cache only grows (up to a bound; beyond it glyphs
//   are rendered for one call and dropped), so a glyph pointer taken under the
//   font's mutex stays valid for the font's lifetime. Lock order: font mutex,
//   then face mutex.
// - Advances are whole pixels: measuring and drawing add the same integers, so
//   a string drawn with left alignment ends exactly at its measured width.
#include "gdi/text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "gdi/text/font_match.h"

namespace plat::gdi::text {

namespace {

// Cell height of a font asked for with height 0.
constexpr int kDefaultCellHeight = 16;
// Glyphs kept per scaled font; a text with more distinct characters renders
// the rest for the call only.
constexpr std::size_t kMaxCachedGlyphs = 4096;
// Scaled fonts kept alive after their last user let go, so that a font made
// again (each change of text style makes one) finds its glyphs still rendered.
constexpr std::size_t kRecentFonts = 24;

// ---- FreeType faces, shared process-wide ----

struct SharedFace {
    FT_Face face = nullptr;
    std::mutex mutex;
    int unitsPerEm = 0;
    int ascentUnits = 0;   // above the baseline, cell part
    int descentUnits = 0;  // below the baseline, cell part
    int lineGapUnits = 0;  // external leading
    int avgWidthUnits = 0;
    int maxAdvanceUnits = 0;
    int cellAdvanceUnits = 0;  // fixed pitch: the advance of one cell
    bool fixedPitch = false;
    bool bold = false;
    bool italic = false;
    std::string family;
};

// The process-wide caches below are made once and never destroyed, so that a
// thread still drawing while the process exits never meets a destroyed cache.
std::mutex& LibraryMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

FT_Library Library() {  // caller holds LibraryMutex
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

int AdvanceUnits(FT_Face face, char32_t ch) {
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) return 0;
    return static_cast<int>(face->glyph->advance.x);
}

SharedFace* OpenFace(const std::string& file, int index) {
    struct Key {
        std::string file;
        int index;
    };
    static auto& faces = *new std::vector<std::pair<Key, SharedFace*>>;
    std::lock_guard lock(LibraryMutex());
    for (auto& [key, face] : faces) {
        if (key.index == index && key.file == file) return face;
    }
    SharedFace* shared = nullptr;
    FT_Library library = Library();
    FT_Face face = nullptr;
    if (library && FT_New_Face(library, file.c_str(), index, &face) == 0) {
        if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
            FT_Done_Face(face);
        } else {
            shared = new SharedFace;  // lives for the whole run, like the cache that holds it
            shared->face = face;
            shared->unitsPerEm = face->units_per_EM;
            const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
                shared->ascentUnits = os2->usWinAscent;
                shared->descentUnits = os2->usWinDescent;
            } else {
                shared->ascentUnits = face->ascender;
                shared->descentUnits = -face->descender;
            }
            if (shared->ascentUnits + shared->descentUnits <= 0) {
                shared->ascentUnits = face->units_per_EM * 4 / 5;
                shared->descentUnits = face->units_per_EM / 5;
            }
            shared->lineGapUnits =
                std::max(0, static_cast<int>(face->height) - (shared->ascentUnits + shared->descentUnits));
            shared->fixedPitch = FT_IS_FIXED_WIDTH(face);
            shared->maxAdvanceUnits = face->max_advance_width;
            if (shared->fixedPitch) {
                int cell = AdvanceUnits(face, U'0');
                if (cell <= 0) cell = AdvanceUnits(face, U'x');
                if (cell <= 0) cell = face->max_advance_width;
                shared->cellAdvanceUnits = cell;
                shared->avgWidthUnits = cell;
            } else if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) {
                shared->avgWidthUnits = os2->xAvgCharWidth;
            } else {
                shared->avgWidthUnits = AdvanceUnits(face, U'x');
            }
            if (shared->avgWidthUnits <= 0) shared->avgWidthUnits = face->units_per_EM / 2;
            shared->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            shared->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            shared->family = face->family_name ? face->family_name : "";
        }
    }
    faces.push_back({{file, index}, shared});
    return shared;
}

}  // namespace

// ---- glyphs ----

// A horizontal run of set pixels, relative to the glyph's pen position
// (device orientation, y down).
struct Run {
    int y;
    int x0;
    int x1;  // exclusive
};

class Glyph {
  public:
    int advance = 0;  // whole pixels along the baseline
    std::vector<Run> runs;
    // Bounds of the runs relative to the pen position (right, bottom exclusive).
    int left = 0, top = 0, right = 0, bottom = 0;
};

// ---- scaled fonts ----

struct ScaledFont::Impl {
    SharedFace* face = nullptr;
    FT_Size size = nullptr;
    Direction direction{1, 0};
    bool rotated = false;
    FT_Matrix rotation{};
    bool synthBold = false;
    bool synthItalic = false;
    FT_Pos boldStrength = 0;
    int cellAdvance = 0;           // fixed pitch: pixels per cell
    double naturalCellPixels = 0;  // fixed pitch: the face's own cell advance at this size
    int fallbackAdvance = 0;       // advance of every character when there is no face
    int ascent = 0;
    int descent = 0;

    std::mutex mutex;  // guards the cache below
    std::array<Glyph*, 256> latin{};
    std::unordered_map<char32_t, Glyph*> others;
    std::vector<std::unique_ptr<Glyph>> owned;

    // Renders one glyph; caller holds `mutex`.
    std::unique_ptr<Glyph> Render(char32_t ch);
    // The glyph of `ch` (cached); `scratch` keeps glyphs past the cache bound.
    const Glyph* Lookup(char32_t ch, std::vector<std::unique_ptr<Glyph>>& scratch);
};

namespace {

// Loads glyph `index` into the face's slot at the active size and applies the
// synthetic styles (shear, emboldening), but not the rotation. False when
// the glyph could not be loaded.
bool LoadStyled(FT_Face ft, FT_UInt index, FT_Int32 flags, bool synthItalic, bool synthBold, FT_Pos boldStrength) {
    if (FT_Load_Glyph(ft, index, flags) != 0) return false;
    FT_GlyphSlot slot = ft->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (synthItalic) {
            const FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (synthBold) FT_Outline_Embolden(&slot->outline, boldStrength);
    }
    return true;
}

// Whether the glyph in the slot (text orientation, 26.6 pixels) reaches above
// `ascent` or below `descent` pixels of the baseline.
bool LeavesCell(FT_GlyphSlot slot, int ascent, int descent) {
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    return box.yMax > static_cast<FT_Pos>(ascent) * 64 || box.yMin < -static_cast<FT_Pos>(descent) * 64;
}

}  // namespace

std::unique_ptr<Glyph> ScaledFont::Impl::Render(char32_t ch) {
    auto glyph = std::make_unique<Glyph>();
    glyph->advance = fallbackAdvance;
    if (!face) return glyph;
    std::lock_guard lock(face->mutex);
    FT_Face ft = face->face;
    FT_Activate_Size(size);
    const FT_UInt index = FT_Get_Char_Index(ft, ch);
    constexpr FT_Int32 kHinted = FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP;
    if (!LoadStyled(ft, index, kHinted, synthItalic, synthBold, boldStrength)) return glyph;
    // The cell (the face's win ascent and descent, scaled) holds every glyph
    // of the face, but hinting may snap a tall glyph (a capital's accent) a
    // row beyond it: such a glyph is drawn unhinted, which keeps it inside.
    if (LeavesCell(ft->glyph, ascent, descent) &&
        !LoadStyled(ft, index, kHinted | FT_LOAD_NO_HINTING, synthItalic, synthBold, boldStrength)) {
        return glyph;
    }
    FT_GlyphSlot slot = ft->glyph;

    if (face->fixedPitch) {
        // Every character takes whole cells (combining marks none), so that
        // each advance equals the requested width.
        const double natural = slot->linearHoriAdvance / 65536.0;
        const long cells = naturalCellPixels > 0 ? std::lround(natural / naturalCellPixels) : 1;
        glyph->advance = static_cast<int>(std::max(0L, cells)) * cellAdvance;
    } else {
        glyph->advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (synthBold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
            glyph->advance += static_cast<int>((boldStrength + 32) >> 6);
    }

    if (rotated && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Transform(&slot->outline, &rotation);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return glyph;

    // A face whose glyphs exceed its own cell still draws inside the cell:
    // pixels whose centre lies outside the band [-ascent, descent) across the
    // baseline are dropped (text space v = x sin + y cos, from device x, y).
    const double c = direction.cos, s = direction.sin;
    auto inCell = [&](int x, int y) {
        const double v = (x + 0.5) * s + (y + 0.5) * c;
        return v >= -ascent && v < descent;
    };
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* bits = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        const int y = static_cast<int>(row) - slot->bitmap_top;
        int start = -1;
        for (unsigned col = 0; col <= bitmap.width; ++col) {
            bool set = false;
            if (col < bitmap.width) {
                set = mono ? (bits[col >> 3] & (0x80 >> (col & 7))) != 0 : bits[col] >= 128;
                set = set && inCell(slot->bitmap_left + static_cast<int>(col), y);
            }
            if (set && start < 0) {
                start = static_cast<int>(col);
            } else if (!set && start >= 0) {
                glyph->runs.push_back({y, slot->bitmap_left + start, slot->bitmap_left + static_cast<int>(col)});
                start = -1;
            }
        }
    }
    if (!glyph->runs.empty()) {
        glyph->left = glyph->top = INT32_MAX;
        glyph->right = glyph->bottom = INT32_MIN;
        for (const Run& r : glyph->runs) {
            glyph->left = std::min(glyph->left, r.x0);
            glyph->right = std::max(glyph->right, r.x1);
            glyph->top = std::min(glyph->top, r.y);
            glyph->bottom = std::max(glyph->bottom, r.y + 1);
        }
    }
    return glyph;
}

const Glyph* ScaledFont::Impl::Lookup(char32_t ch, std::vector<std::unique_ptr<Glyph>>& scratch) {
    if (ch < 256 && latin[ch]) return latin[ch];
    if (ch >= 256) {
        auto it = others.find(ch);
        if (it != others.end()) return it->second;
    }
    std::unique_ptr<Glyph> glyph = Render(ch);
    Glyph* raw = glyph.get();
    if (owned.size() >= kMaxCachedGlyphs) {
        scratch.push_back(std::move(glyph));
        return raw;
    }
    owned.push_back(std::move(glyph));
    if (ch < 256) {
        latin[ch] = raw;
    } else {
        others.emplace(ch, raw);
    }
    return raw;
}

ScaledFont::ScaledFont(const FontParams& request) : request_(request), impl_(std::make_unique<Impl>()) {
    Impl& im = *impl_;
    const MatchedFont match = MatchFont({request.face, request.weight, request.italic, request.pitchAndFamily});
    if (!match.file.empty()) im.face = OpenFace(match.file, match.index);

    const int requestedWeight = request.weight > 0 ? std::clamp(request.weight, 1, 1000) : 400;
    const FaceStyle style = SplitStyleWords(request.face);
    const int weight = style.bold ? std::max(requestedWeight, 700) : requestedWeight;
    const bool italic = request.italic || style.italic;

    im.direction = BaselineDirection(request.escapement);
    im.rotated = !(im.direction.cos == 1.0 && im.direction.sin == 0.0);
    im.rotation = {static_cast<FT_Fixed>(std::lround(im.direction.cos * 65536.0)),
                   static_cast<FT_Fixed>(std::lround(-im.direction.sin * 65536.0)),
                   static_cast<FT_Fixed>(std::lround(im.direction.sin * 65536.0)),
                   static_cast<FT_Fixed>(std::lround(im.direction.cos * 65536.0))};

    FontMetrics& m = metrics_;
    m.weight = weight;
    m.italic = italic;
    const unsigned char family = request.pitchAndFamily & 0xF0;

    if (!im.face) {
        // No usable face installed: keep measuring consistently, draw boxes only.
        m.height = request.height > 0 ? request.height : (request.height < 0 ? -request.height : kDefaultCellHeight);
        m.ascent = m.height * 4 / 5;
        m.descent = m.height - m.ascent;
        m.aveCharWidth = request.width != 0 ? std::abs(request.width) : std::max(1, m.height / 2);
        m.maxCharWidth = m.aveCharWidth;
        m.fixedPitch = true;
        m.pitchAndFamily = family;
        im.fallbackAdvance = m.aveCharWidth;
        im.ascent = m.ascent;
        im.descent = m.descent;
        return;
    }

    SharedFace& f = *im.face;
    const double cellUnits = f.ascentUnits + f.descentUnits;
    int cell = 0;
    if (request.height > 0) {
        cell = request.height;
    } else if (request.height < 0) {
        cell =
            std::max(1, static_cast<int>(std::lround(-static_cast<double>(request.height) * cellUnits / f.unitsPerEm)));
    } else {
        cell = kDefaultCellHeight;
    }
    const double ppemY = cell * f.unitsPerEm / cellUnits;
    const double naturalAverage = f.avgWidthUnits * ppemY / f.unitsPerEm;
    const double xScale = request.width != 0 ? std::abs(request.width) / naturalAverage : 1.0;
    const double ppemX = ppemY * xScale;

    m.height = cell;
    m.ascent = std::clamp(static_cast<int>(std::lround(f.ascentUnits * ppemY / f.unitsPerEm)), 0, cell);
    m.descent = cell - m.ascent;
    m.internalLeading = std::max(0, cell - static_cast<int>(std::lround(ppemY)));
    m.externalLeading = static_cast<int>(std::lround(f.lineGapUnits * ppemY / f.unitsPerEm));
    m.aveCharWidth =
        request.width != 0 ? std::abs(request.width) : std::max(1, static_cast<int>(std::lround(naturalAverage)));
    m.maxCharWidth = std::max(m.aveCharWidth, static_cast<int>(std::lround(f.maxAdvanceUnits * ppemX / f.unitsPerEm)));
    m.fixedPitch = f.fixedPitch;
    // Bit 0 set means variable pitch; bits 1 and 2: an outline (TrueType) face.
    m.pitchAndFamily = static_cast<unsigned char>((f.fixedPitch ? 0 : 1) | 0x06 | family);
    m.family = f.family;
    if (f.fixedPitch) m.maxCharWidth = m.aveCharWidth;

    im.ascent = m.ascent;
    im.descent = m.descent;
    im.cellAdvance = m.aveCharWidth;
    im.naturalCellPixels = f.cellAdvanceUnits * ppemX / f.unitsPerEm;
    im.fallbackAdvance = m.aveCharWidth;
    im.synthBold = weight >= 600 && !f.bold;
    im.synthItalic = italic && !f.italic;

    std::lock_guard lock(f.mutex);
    if (FT_New_Size(f.face, &im.size) == 0) {
        FT_Activate_Size(im.size);
        FT_Set_Char_Size(f.face, static_cast<FT_F26Dot6>(std::lround(ppemX * 64)),
                         static_cast<FT_F26Dot6>(std::lround(ppemY * 64)), 72, 72);
        im.boldStrength = static_cast<FT_Pos>(std::lround(ppemY * 64 / 24));
    } else {
        im.size = nullptr;
        im.face = nullptr;  // draw boxes only
    }
}

ScaledFont::~ScaledFont() {
    if (impl_->face && impl_->size) {
        std::lock_guard lock(impl_->face->mutex);
        FT_Done_Size(impl_->size);
    }
}

std::shared_ptr<ScaledFont> ScaledFont::Get(const FontParams& request) {
    // Made once, never destroyed (see LibraryMutex).
    static auto& mutex = *new std::mutex;
    static auto& live = *new std::vector<std::weak_ptr<ScaledFont>>;
    static auto& recent = *new std::vector<std::shared_ptr<ScaledFont>>;  // newest last
    std::lock_guard lock(mutex);
    std::shared_ptr<ScaledFont> font;
    for (auto it = live.begin(); it != live.end();) {
        if (auto f = it->lock()) {
            if (!font && f->request() == request) font = f;
            ++it;
        } else {
            it = live.erase(it);
        }
    }
    if (!font) {
        font.reset(new ScaledFont(request));
        live.push_back(font);
    }
    auto same = std::find(recent.begin(), recent.end(), font);
    if (same != recent.end()) recent.erase(same);
    recent.push_back(font);
    if (recent.size() > kRecentFonts) recent.erase(recent.begin());
    return font;
}

namespace {

// The glyphs of one string, resolved under the font's lock.
class GlyphList {
  public:
    void push(const Glyph* g) {
        if (count_ < inline_.size()) {
            inline_[count_] = g;
        } else {
            if (heap_.empty()) heap_.assign(inline_.begin(), inline_.end());
            heap_.push_back(g);
        }
        ++count_;
    }
    const Glyph* operator[](std::size_t i) const { return heap_.empty() ? inline_[i] : heap_[i]; }
    std::size_t size() const { return count_; }

  private:
    std::array<const Glyph*, 64> inline_{};
    std::vector<const Glyph*> heap_;
    std::size_t count_ = 0;
};

// Nearest integer, halves away from zero (plain arithmetic: this runs per glyph).
inline std::int64_t Round64(double v) {
    return v >= 0 ? static_cast<std::int64_t>(v + 0.5) : -static_cast<std::int64_t>(-v + 0.5);
}

// Sets n pixels; four at a time where the processor allows, as background
// boxes are long rows.
inline void FillPixels(std::uint32_t* p, int n, std::uint32_t pixel) {
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
    for (; n >= 4; n -= 4, p += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), four);
#endif
    for (; n > 0; --n) *p++ = pixel;
}

void FillSpan(const TextSurface& s, int y, int x0, int x1, std::uint32_t pixel) {
    if (y < s.clip.top || y >= s.clip.bottom) return;
    x0 = std::max(x0, static_cast<int>(s.clip.left));
    x1 = std::min(x1, static_cast<int>(s.clip.right));
    if (x0 >= x1) return;
    FillPixels(s.pixels + static_cast<std::ptrdiff_t>(y) * s.stride + x0, x1 - x0, pixel);
}

// Fills the convex quadrilateral `p` (pixel centres inside it), clipped.
void FillQuad(const TextSurface& s, const double (&px)[4], const double (&py)[4], std::uint32_t pixel) {
    double top = py[0], bottom = py[0];
    for (int i = 1; i < 4; ++i) {
        top = std::min(top, py[i]);
        bottom = std::max(bottom, py[i]);
    }
    const int y0 = std::max(static_cast<int>(std::ceil(top - 0.5)), static_cast<int>(s.clip.top));
    const int y1 = std::min(static_cast<int>(std::ceil(bottom - 0.5)), static_cast<int>(s.clip.bottom));
    for (int y = y0; y < y1; ++y) {
        const double cy = y + 0.5;
        double left = 1e300, right = -1e300;
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) & 3;
            const double ya = py[i], yb = py[j];
            if ((cy < ya) == (cy < yb)) continue;  // edge does not cross this row
            const double x = px[i] + (cy - ya) * (px[j] - px[i]) / (yb - ya);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (left > right) continue;
        FillSpan(s, y, static_cast<int>(std::ceil(left - 0.5)), static_cast<int>(std::ceil(right - 0.5)), pixel);
    }
}

}  // namespace

int ScaledFont::Measure(const char* text, int length) {
    if (!text || length <= 0) return 0;
    Impl& im = *impl_;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::vector<std::unique_ptr<Glyph>> scratch;
    std::lock_guard lock(im.mutex);
    std::int64_t width = 0;
    for (int i = 0; i < length;) {
        char32_t ch = 0;
        i += DecodeChar(bytes + i, length - i, &ch);
        width += im.Lookup(ch, scratch)->advance;
    }
    return static_cast<int>(std::min<std::int64_t>(width, INT32_MAX));
}

int ScaledFont::Draw(const TextSurface& surface, int x, int y, UINT align, const TextPaint& paint, const char* text,
                     int length) {
    if (!text || length < 0) length = 0;
    Impl& im = *impl_;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    GlyphList glyphs;
    std::vector<std::unique_ptr<Glyph>> scratch;
    std::int64_t total = 0;
    {
        std::lock_guard lock(im.mutex);
        for (int i = 0; i < length;) {
            char32_t ch = 0;
            i += DecodeChar(bytes + i, length - i, &ch);
            const Glyph* g = im.Lookup(ch, scratch);
            glyphs.push(g);
            total += g->advance;
        }
    }

    // Offsets of the reference point from the baseline's start, in text space
    // (u along the baseline, v across it, downward).
    std::int64_t u0 = 0;
    switch (align & 6u) {
        case 6u:  // centre
            u0 = total / 2;
            break;
        case 2u:  // right
            u0 = total;
            break;
        default:
            break;
    }
    std::int64_t v0 = -im.ascent;  // top
    switch (align & 24u) {
        case 24u:  // baseline
            v0 = 0;
            break;
        case 8u:  // bottom
            v0 = im.descent;
            break;
        default:
            break;
    }
    // Positions are kept in 64 bits: a long string far off the surface must
    // not overflow; only what meets the clip is drawn.
    const RECT& clip = surface.clip;
    const double c = im.direction.cos, s = im.direction.sin;
    // Text space (u, v) to device offsets: (u cos + v sin, -u sin + v cos).
    auto dx = [&](double u, double v) { return u * c + v * s; };
    auto dy = [&](double u, double v) { return -u * s + v * c; };
    const std::int64_t ox = !im.rotated ? x - u0 : x - Round64(dx(static_cast<double>(u0), static_cast<double>(v0)));
    const std::int64_t oy = !im.rotated ? y - v0 : y - Round64(dy(static_cast<double>(u0), static_cast<double>(v0)));

    // Fills the text-space rectangle [0, total) x [v0, v1) in `pixel`.
    auto fillBand = [&](double va, double vb, std::uint32_t pixel) {
        const double t = static_cast<double>(total);
        const double us[4] = {0, t, t, 0};
        const double vs[4] = {va, va, vb, vb};
        if (!im.rotated || c == 0.0 || s == 0.0) {
            std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
            for (int i = 0; i < 4; ++i) {
                const std::int64_t px = ox + Round64(dx(us[i], vs[i]));
                const std::int64_t py = oy + Round64(dy(us[i], vs[i]));
                left = std::min(left, px);
                right = std::max(right, px);
                top = std::min(top, py);
                bottom = std::max(bottom, py);
            }
            const int l = static_cast<int>(std::max<std::int64_t>(left, clip.left));
            const int r = static_cast<int>(std::min<std::int64_t>(right, clip.right));
            const int t0 = static_cast<int>(std::max<std::int64_t>(top, clip.top));
            const int b = static_cast<int>(std::min<std::int64_t>(bottom, clip.bottom));
            for (int row = t0; row < b; ++row) FillSpan(surface, row, l, r, pixel);
        } else {
            double px[4], py[4];
            for (int i = 0; i < 4; ++i) {
                px[i] = static_cast<double>(ox) + dx(us[i], vs[i]);
                py[i] = static_cast<double>(oy) + dy(us[i], vs[i]);
            }
            FillQuad(surface, px, py, pixel);
        }
    };
    if (paint.opaque && total > 0) fillBand(-im.ascent, im.descent, paint.background);

    std::int64_t pen = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph* g = glyphs[i];
        std::int64_t gx = ox + pen, gy = oy;
        if (im.rotated) {
            gx = ox + Round64(static_cast<double>(pen) * c);
            gy = oy - Round64(static_cast<double>(pen) * s);
        }
        pen += g->advance;
        if (g->runs.empty() || gx + g->right <= clip.left || gx + g->left >= clip.right || gy + g->bottom <= clip.top ||
            gy + g->top >= clip.bottom) {
            continue;  // nothing of this glyph is inside the clip
        }
        // From here the glyph touches the clip, so its position fits an int.
        const int ix = static_cast<int>(gx), iy = static_cast<int>(gy);
        if (ix + g->left >= clip.left && ix + g->right <= clip.right && iy + g->top >= clip.top &&
            iy + g->bottom <= clip.bottom) {
            // Wholly inside: runs are a few pixels long, a plain loop beats a call.
            std::uint32_t* const origin = surface.pixels + static_cast<std::ptrdiff_t>(iy) * surface.stride + ix;
            for (const Run& r : g->runs) {
                std::uint32_t* row = origin + static_cast<std::ptrdiff_t>(r.y) * surface.stride;
                for (int px = r.x0; px < r.x1; ++px) row[px] = paint.text;
            }
        } else {
            for (const Run& r : g->runs) FillSpan(surface, iy + r.y, ix + r.x0, ix + r.x1, paint.text);
        }
    }
    // Underline below the baseline, strike-out through the middle of small letters.
    const int thickness = std::max(1, metrics_.height / 16);
    if (request_.underline && total > 0) {
        const int top = std::min(std::max(1, im.descent / 2), std::max(0, im.descent - thickness));
        fillBand(top, top + thickness, paint.text);
    }
    if (request_.strikeOut && total > 0) {
        const int top = -std::max(1, im.ascent / 3);
        fillBand(top, top + thickness, paint.text);
    }
    return static_cast<int>(std::min<std::int64_t>(total, INT32_MAX));
}

Direction BaselineDirection(int escapement) {
    int e = escapement % 3600;
    if (e < 0) e += 3600;
    switch (e) {
        case 0:
            return {1, 0};
        case 900:
            return {0, 1};
        case 1800:
            return {-1, 0};
        case 2700:
            return {0, -1};
        default: {
            const double a = e * 3.14159265358979323846 / 1800.0;
            return {std::cos(a), std::sin(a)};
        }
    }
}

int DecodeChar(const unsigned char* text, int length, char32_t* out) {
    const unsigned char b0 = text[0];
    if (b0 < 0x80) {
        *out = b0;
        return 1;
    }
    int need = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    }
    if (need == 0 || need >= length) {
        *out = b0;  // not a UTF-8 lead byte, or cut short: a Latin-1 character
        return 1;
    }
    for (int i = 1; i <= need; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            *out = b0;
            return 1;
        }
        cp = (cp << 6) | (text[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *out = b0;
        return 1;
    }
    *out = cp;
    return need + 1;
}

}  // namespace plat::gdi::text
