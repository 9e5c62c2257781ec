// The metafile player's state, mapping and drawing operations, shared by the
// Windows and the enhanced metafile records.
#include "pictures/metafile_player.h"

#include <algorithm>
#include <cmath>

#include "gdi/dc.h"

namespace plat::pictures {

namespace {

constexpr double kCoordLimit = 16777216.0;  // 2^24
constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kMaxSaved = 1024;
constexpr int kBezierSteps = 16;

// Keeps only NaN and far-out values from reaching the int conversion: the value is limited to
// ±2^24 first, so the rounded result always fits an int.
int Clamp(double v) {
    if (!(v == v)) return 0;  // NaN
    return static_cast<int>(std::lround(std::clamp(v, -kCoordLimit, kCoordLimit)));
}

// The points of the ellipse inscribed in the box, counterclockwise on the
// screen from angle a0 to a1 (radians).
void EllipseArc(double l, double t, double r, double b, double a0, double a1, int steps, std::vector<Pt>& out) {
    // The box's y grows downward, so y is subtracted from the centre: angle 0 is the right-hand
    // point, pi/2 the top, and steps+1 points are produced, including both ends.
    const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    for (int i = 0; i <= steps; ++i) {
        const double a = a0 + (a1 - a0) * i / steps;
        out.push_back(Pt{cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
}

// Points enough for an ellipse in this box to stay within about half a pixel
// of the true curve (at most 4096).
int Steps(const RECT& box) {
    const double r = std::max(static_cast<double>(box.right) - box.left, static_cast<double>(box.bottom) - box.top) / 2;
    // The step count grows with the square root of the radius: a 200-pixel box (r = 100) gives 40
    // points, r = 10000 gives 400, and boxes with r of 64 or less get 32.
    return static_cast<int>(std::clamp(4 * std::sqrt(std::max(r, 1.0)), 32.0, 4096.0));
}

}  // namespace

Player::Player(const Metafile& metafile, HDC dc, double ax, double bx, double ay, double by, const RECT& clip)
    : mf_(metafile), dc_(dc), ax_(ax), bx_(bx), ay_(ay), by_(by), bounds_(clip) {
    // The caller's clip is also kept in bounds_, which Guard and the size limits use and which
    // later clip changes never narrow.
    st_.clip = clip;
    st_.font.height = 0;
    st_.pen.color = 0;
    st_.brush.color = 0xFFFFFF;
    // An enhanced metafile keeps the default state and maps through its frame in UpdateTransform.
    if (!metafile.enhanced_) {
        // A Windows metafile is played with its frame as the window.
        st_.mapMode = kMmAnisotropic;
        st_.winOrgX = metafile.frameLeft_;
        st_.winOrgY = metafile.frameTop_;
        st_.winExtX = metafile.frameWidth_;
        st_.winExtY = metafile.frameHeight_;
    }
    pxPerMmX_ = metafile.pxPerMmX_;
    pxPerMmY_ = metafile.pxPerMmY_;
    SetBkMode(dc_, OPAQUE);
    SetROP2(dc_, R2_COPYPEN);
    SetPolyFillMode(dc_, ALTERNATE);
    // Must run after the window is set so that m_ holds a finished mapping before any record is
    // played.
    UpdateTransform();
}

Player::~Player() {
    // The selections made at first use are put back before the objects made here are deleted, so
    // the context never holds a deleted pen, brush or font.
    SelectClipRgn(dc_, nullptr);
    if (oldPen_) SelectObject(dc_, oldPen_);
    if (oldBrush_) SelectObject(dc_, oldBrush_);
    if (oldFont_) SelectObject(dc_, oldFont_);
    if (pen_) DeleteObject(pen_);
    if (brush_) DeleteObject(brush_);
    if (font_) DeleteObject(font_);
    if (patternBitmap_) DeleteObject(patternBitmap_);
}

// ---- mapping ----

void Player::UpdateTransform() {
    const PlayState& s = st_;
    double sx = 1, sy = 1, vox = s.vpOrgX, voy = s.vpOrgY, fl = mf_.frameLeft_, ft = mf_.frameTop_;
    double fw = mf_.frameWidth_, fh = mf_.frameHeight_;
    // A zero extent is treated as 1 so the divisions below stay finite.
    const double wex = s.winExtX != 0 ? s.winExtX : 1, wey = s.winExtY != 0 ? s.winExtY : 1;
    if (!mf_.enhanced_) {
        // The window lands on the frame: fractions of it, not reference pixels.
        sx = 1 / wex;
        sy = 1 / wey;
        vox = voy = fl = ft = 0;
        fw = fh = 1;
    } else {
        const double mmX = pxPerMmX_, mmY = pxPerMmY_;
        switch (s.mapMode) {
            case kMmLoMetric:
                // Metric modes give reference pixels per logical unit, with y flipped because
                // those modes count upward: at the default 96/25.4 pixels per mm, 100 HiMetric
                // units are 1 mm, about 3.78 pixels.
                sx = 0.1 * mmX, sy = -0.1 * mmY;
                break;
            case kMmHiMetric:
                sx = 0.01 * mmX, sy = -0.01 * mmY;
                break;
            case kMmLoEnglish:
                sx = 0.254 * mmX, sy = -0.254 * mmY;
                break;
            case kMmHiEnglish:
                sx = 0.0254 * mmX, sy = -0.0254 * mmY;
                break;
            case kMmTwips:
                sx = 25.4 / 1440 * mmX, sy = -25.4 / 1440 * mmY;
                break;
            case kMmIsotropic:
            case kMmAnisotropic:
                sx = s.vpExtX / wex;
                sy = s.vpExtY / wey;
                if (s.mapMode == kMmIsotropic) {
                    // Isotropic keeps both signs but uses the smaller magnitude on both axes: sx =
                    // 2 and sy = -3 become 2 and -2.
                    const double m = std::min(std::fabs(sx), std::fabs(sy));
                    sx = std::copysign(m, sx);
                    sy = std::copysign(m, sy);
                }
                break;
            default:
                break;
        }
    }
    // Reference space is scaled from the frame size onto the destination size ax by ay; the frame
    // origin is subtracted inside the brackets below.
    const double kx = ax_ / fw, ky = ay_ / fh;
    const double* w = s.world;
    double m[6];
    // m_ maps x' = m0*x + m2*y + m4 and y' = m1*x + m3*y + m5; the world transform is applied
    // first, then the window origin, the mode's scale, the viewport origin, the frame offset, and
    // finally the destination scale and offset.
    m[0] = kx * sx * w[0];
    m[2] = kx * sx * w[2];
    m[4] = kx * (sx * (w[4] - s.winOrgX) + vox - fl) + bx_;
    m[1] = ky * sy * w[1];
    m[3] = ky * sy * w[3];
    m[5] = ky * (sy * (w[5] - s.winOrgY) + voy - ft) + by_;
    for (double v : m)
        if (!std::isfinite(v)) return;  // keep the mapping we had
    std::copy(m, m + 6, m_);
    // Pen widths and font sizes depend on the scale, so device objects have to be rebuilt.
    dirty_ = true;
}

Pt Player::MapF(double x, double y) const {
    return Pt{m_[0] * x + m_[2] * y + m_[4], m_[1] * x + m_[3] * y + m_[5]};
}

POINT Player::Map(double x, double y) const {
    const Pt p = MapF(x, y);
    return POINT{Clamp(p.x), Clamp(p.y)};
}

double Player::ScaleX() const {
    // The length of the mapped unit x vector: m0 = 3 and m1 = 4 give a scale of 5.
    return std::hypot(m_[0], m_[1]);
}
double Player::ScaleY() const {
    return std::hypot(m_[2], m_[3]);
}

RECT Player::MapBox(double l, double t, double r, double b) const {
    const POINT p = Map(l, t), q = Map(r, b);
    // Sorted because the mapping can flip an axis (metric modes negate y), so the mapped top may
    // lie below the mapped bottom.
    return RECT{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

void Player::SetWindowOrg(double x, double y) {
    st_.winOrgX = x;
    st_.winOrgY = y;
    UpdateTransform();
}

void Player::SetWindowExt(double x, double y) {
    // A zero extent is ignored, which leaves the previous extent and mapping in place.
    if (x == 0 || y == 0) return;
    st_.winExtX = x;
    st_.winExtY = y;
    UpdateTransform();
}

// ---- objects and state ----

// The table holds only the objects made so far, below the count the header declares.
int Player::AddWmfObject(const MetaObject& object) {
    // Takes the lowest free slot, with keys visited from 0 upward: keys {0,1,3} give 2 and {0,1,2}
    // give 3.
    std::size_t i = 0;
    for (const auto& entry : objects_) {
        if (entry.first != i) break;
        ++i;
    }
    // Returns -1 when every slot below the header's count is taken, so such objects never enter
    // the table.
    if (i >= mf_.objects_) return -1;
    objects_[i] = object;
    return static_cast<int>(i);
}

void Player::SetObject(std::size_t index, const MetaObject& object) {
    // Index 0 of an enhanced metafile stands for the metafile itself.
    if (index >= mf_.objects_ || (mf_.enhanced_ && index == 0)) return;
    // Replaces whatever is already stored at that index.
    objects_[index] = object;
}

void Player::SelectIndex(std::size_t index) {
    const auto it = objects_.find(index);
    // Unknown indices and object kinds other than pen, brush or font change nothing and leave the
    // device objects as they are.
    if (it == objects_.end()) return;
    const MetaObject& o = it->second;
    switch (o.kind) {
        case MetaObject::kPen:
            st_.pen = o.pen;
            break;
        case MetaObject::kBrush:
            st_.brush = o.brush;
            break;
        case MetaObject::kFont:
            st_.font = o.font;
            break;
        default:
            return;
    }
    dirty_ = true;
}

void Player::SelectStock(DWORD index) {
    switch (index) {
        case WHITE_BRUSH:
        case LTGRAY_BRUSH:
        case GRAY_BRUSH:
        case DKGRAY_BRUSH:
        case BLACK_BRUSH: {
            // Indexed by the stock index itself, which relies on WHITE_BRUSH through BLACK_BRUSH
            // being 0 to 4 in this order.
            static const COLORREF grey[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
            st_.brush = BrushDesc{BS_SOLID, grey[index], 0, nullptr};
            break;
        }
        case NULL_BRUSH:
            st_.brush = BrushDesc{BS_NULL, 0, 0, nullptr};
            break;
        case WHITE_PEN:
        case BLACK_PEN:
            // Width 0 gives the thinnest pen after scaling, since Realize raises any width below 1
            // to 1.
            st_.pen = PenDesc{PS_SOLID, 0, index == WHITE_PEN ? 0xFFFFFFu : 0u};
            break;
        case NULL_PEN:
            st_.pen = PenDesc{PS_NULL, 0, 0};
            break;
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT:
        case SYSTEM_FIXED_FONT:
        case DEFAULT_GUI_FONT:
            st_.font = FontDesc{};
            break;
        default:
            return;
    }
    dirty_ = true;
}

void Player::DeleteIndex(std::size_t index) {
    objects_.erase(index);
}

void Player::SaveState() {
    // Saves past kMaxSaved are dropped, while the matching restores still take saves off the
    // stack.
    if (saved_.size() < kMaxSaved) saved_.push_back(st_);
}

void Player::RestoreState(int which) {
    // Negative: relative to the last save; positive: the n-th save from the first.
    const long n = static_cast<long>(saved_.size());
    // With 3 saves, -1 gives index 2 (the last save) and 1 gives index 0; 0 gives -1 and is
    // ignored.
    const long index = which < 0 ? n + which : static_cast<long>(which) - 1;
    if (index < 0 || index >= n) return;
    st_ = saved_[static_cast<std::size_t>(index)];
    // The chosen save and everything after it are removed, so a later -1 refers to the save before
    // it.
    saved_.resize(static_cast<std::size_t>(index));
    UpdateTransform();
    // The restored state carries its own mapping and clip, so both are pushed to the context
    // again.
    ApplyClip();
    dirty_ = true;
}

void Player::IntersectClip(double l, double t, double r, double b) {
    const RECT box = MapBox(l, t, r, b);
    RECT& c = st_.clip;
    c = RECT{std::max(c.left, box.left), std::max(c.top, box.top), std::min(c.right, box.right),
             std::min(c.bottom, box.bottom)};
    // An empty intersection becomes a zero-width or zero-height box instead of an inverted one, so
    // later intersections stay empty.
    if (c.left > c.right) c.right = c.left;
    if (c.top > c.bottom) c.bottom = c.top;
    ApplyClip();
}

void Player::ApplyClip() {
    // Regions are in device pixels; the context's logical units are the
    // destination's pixels shifted by its viewport origin.
    POINT origin{0, 0};
    GetViewportOrgEx(dc_, &origin);
    const RECT& c = st_.clip;
    // The clip is kept in the context's logical pixels, so the viewport origin is added back to
    // reach the device coordinates that regions use.
    HRGN region = CreateRectRgn(c.left + origin.x, c.top + origin.y, c.right + origin.x, c.bottom + origin.y);
    if (!region) return;
    SelectClipRgn(dc_, region);
    DeleteObject(region);
}

void Player::Realize() {
    if (!dirty_) return;
    dirty_ = false;
    // Twice the bounds' width plus height, plus 2: the largest pen width that still makes sense on
    // this destination.
    const double reach = 2.0 * (std::abs(bounds_.right - bounds_.left) + std::abs(bounds_.bottom - bounds_.top)) + 2;

    // Device objects are made again only when what they are made from changed.
    const PenDesc& p = st_.pen;
    PenKey penKey{PS_NULL, 0, 0};
    if (p.style != PS_NULL) {
        // Worked example: pen width 3 with ScaleX and ScaleY both 2 gives 6 device pixels; any
        // result below 1 becomes 1.
        const double w = p.width * (ScaleX() + ScaleY()) / 2;
        const int width = std::isfinite(w) ? static_cast<int>(std::clamp(std::lround(w), 1L, std::lround(reach))) : 1;
        // Inside-frame pens and style values above PS_ALTERNATE are drawn as solid.
        const DWORD style = p.style == PS_INSIDEFRAME || p.style > PS_ALTERNATE ? PS_SOLID : p.style;
        penKey = PenKey{style, width, p.color};
    }
    if (!pen_ || !(penKey == penKey_)) {
        // The first object selected here returns the context's original one, which is kept for the
        // destructor; later replacements only delete the pen made here before.
        if (HPEN pen = CreatePen(static_cast<int>(penKey.style), penKey.width, penKey.color)) {
            HGDIOBJ old = SelectObject(dc_, pen);
            if (!oldPen_) oldPen_ = old;
            if (pen_) DeleteObject(pen_);
            pen_ = pen;
            penKey_ = penKey;
        }
    }

    const BrushDesc& b = st_.brush;
    const BrushKey brushKey{b.style, b.color, b.hatch, b.pattern.get()};
    // brushMade_ is checked instead of brush_ because a null brush leaves brush_ empty even though
    // it is selected.
    if (!brushMade_ || !(brushKey == brushKey_)) {
        HBRUSH brush = nullptr;
        HBITMAP bitmap = nullptr;
        if (b.style == BS_NULL) {
            brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        } else if (b.style == BS_HATCHED && b.hatch >= HS_HORIZONTAL && b.hatch <= HS_DIAGCROSS) {
            brush = CreateHatchBrush(b.hatch, b.color);
        } else if (b.style == BS_PATTERN && b.pattern && b.pattern->pixels) {
            const Image& img = *b.pattern;
            // Pattern brushes take at most the top-left 64 by 64 pixels of the image, with the top
            // byte of each pixel cleared.
            const int w = std::min(img.width, 64), h = std::min(img.height, 64);
            std::vector<std::uint32_t> rows(static_cast<std::size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) rows[static_cast<std::size_t>(y) * w + x] = img.Row(y)[x] & 0x00FFFFFFu;
            bitmap = CreateBitmap(w, h, 1, 32, rows.data());
            if (bitmap) brush = CreatePatternBrush(bitmap);
        }
        // A hatch index out of range, a missing pattern or a failed pattern brush falls back to a
        // solid brush in the brush colour.
        if (!brush) brush = CreateSolidBrush(b.color);
        if (brush) {
            HGDIOBJ old = SelectObject(dc_, brush);
            if (!oldBrush_) oldBrush_ = old;
            if (brush_) DeleteObject(brush_);
            brush_ = b.style == BS_NULL ? nullptr : brush;  // the stock brush is never deleted
            brushKey_ = brushKey;
            brushPattern_ = b.pattern;  // keeps the key's address from being reused
            brushMade_ = true;
        }
        if (patternBitmap_) DeleteObject(patternBitmap_);
        // The bitmap of the current pattern brush is kept until the next brush rebuild or the
        // destructor.
        patternBitmap_ = bitmap;
    }

    SetTextColor(dc_, st_.textColor);
    SetBkColor(dc_, st_.bkColor);
    SetBkMode(dc_, st_.bkMode == TRANSPARENT ? TRANSPARENT : OPAQUE);
    // Values outside the known ranges fall back to copy-pen and alternate filling.
    SetROP2(dc_, st_.rop2 >= R2_BLACK && st_.rop2 <= R2_WHITE ? st_.rop2 : R2_COPYPEN);
    SetPolyFillMode(dc_, st_.polyFillMode == WINDING ? WINDING : ALTERNATE);
}

// Fonts are matched only when text is drawn, and again only when the font
// or its size on the destination changed.
void Player::RealizeFont() {
    const double reach = 2.0 * (std::abs(bounds_.right - bounds_.left) + std::abs(bounds_.bottom - bounds_.top)) + 2;
    const FontDesc& f = st_.font;
    // The height keeps its sign through the scale, so a negative height stays negative.
    double height = f.height * ScaleY();
    if (!std::isfinite(height)) height = 0;
    const double limit = std::min(2048.0, reach);
    height = std::clamp(height, -limit, limit);
    const double width = std::isfinite(f.width * ScaleX()) ? std::clamp(f.width * ScaleX(), 0.0, limit) : 0;
    // A nonzero size that rounds to 0 becomes ±1: height -12 at scale 0.04 is -0.48, which would
    // round to 0, and is sent as -1.
    if (f.height != 0 && std::lround(height) == 0) height = f.height < 0 ? -1 : 1;
    const int h = static_cast<int>(std::lround(height)), w = static_cast<int>(std::lround(width));
    // A new font is made only when the device size or a field passed to CreateFontA differs from
    // what the current font was made with.
    if (font_ && h == fontHeight_ && w == fontWidth_ && f.escapement == fontDesc_.escapement &&
        f.weight == fontDesc_.weight && f.italic == fontDesc_.italic && f.underline == fontDesc_.underline &&
        f.strikeOut == fontDesc_.strikeOut && f.charSet == fontDesc_.charSet && f.quality == fontDesc_.quality &&
        f.pitchAndFamily == fontDesc_.pitchAndFamily && f.face == fontDesc_.face) {
        return;
    }
    // The escapement is also passed as the orientation.
    HFONT font = CreateFontA(h, w, f.escapement, f.escapement, f.weight, f.italic, f.underline, f.strikeOut, f.charSet,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, f.quality, f.pitchAndFamily,
                             f.face.empty() ? nullptr : f.face.c_str());
    if (!font) return;
    HGDIOBJ old = SelectObject(dc_, font);
    if (!oldFont_) oldFont_ = old;
    if (font_) DeleteObject(font_);
    font_ = font;
    fontDesc_ = f;
    fontHeight_ = h;
    fontWidth_ = w;
}

// ---- drawing ----

void Player::MoveTo(Pt p) {
    st_.position = p;
    if (inPath_) {
        // Inside a path, a move ends the open figure, so the next line starts a new figure at the
        // new position.
        figureOpen_ = false;
    }
}

void Player::LineTo(Pt p) {
    PolylineTo({p});
}

void Player::PolylineTo(const std::vector<Pt>& points) {
    if (points.empty()) return;
    // The current position is put first, so one point draws one segment from it.
    std::vector<Pt> all{st_.position};
    all.insert(all.end(), points.begin(), points.end());
    st_.position = points.back();
    if (inPath_) {
        std::vector<Pt> mapped;
        for (const Pt& q : all) mapped.push_back(MapF(q.x, q.y));
        if (figureOpen_ && !figures_.empty()) {
            // The first mapped point is the previous figure's end, so only the new points are
            // appended.
            figures_.back().insert(figures_.back().end(), mapped.begin() + 1, mapped.end());
        } else {
            AddFigure(mapped, false);
            figureOpen_ = true;
        }
        return;
    }
    Polyline(all);
}

void Player::Polyline(const std::vector<Pt>& points) {
    // A single point draws nothing.
    if (points.size() < 2) return;
    std::vector<Pt> mapped;
    mapped.reserve(points.size());
    for (const Pt& p : points) mapped.push_back(MapF(p.x, p.y));
    if (inPath_) {
        AddFigure(mapped, false);
        return;
    }
    DrawPolylineDevice(mapped);
}

void Player::DrawPolylineDevice(const std::vector<Pt>& points) {
    Realize();
    // Realize comes first so a pen change is applied before the early return for a null pen.
    if (st_.pen.style == PS_NULL) return;
    const RECT g = Guard();
    const double gl = g.left, gt = g.top, gr = g.right, gb = g.bottom;
    std::vector<POINT> run;
    auto flush = [&] {
        if (run.size() >= 2) plat::Polyline(dc_, run.data(), static_cast<int>(run.size()));
        run.clear();
    };
    // Each segment cut to the guard (Liang-Barsky); runs of joined pieces
    // go to the device together so that joins and dashes stay whole.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Pt a = points[i], b = points[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        double t0 = 0, t1 = 1;
        // Each pair is (p, q) for one guard side; t runs from 0 at a to 1 at b. Example: a guard
        // from 0 to 100 each way and a segment (-50,10)-(50,10) gives t0 = 0.5 on the left side
        // and keeps t1 = 1, so (0,10)-(50,10) is drawn.
        const double pq[4][2] = {{-dx, a.x - gl}, {dx, gr - a.x}, {-dy, a.y - gt}, {dy, gb - a.y}};
        bool inside = std::isfinite(dx) && std::isfinite(dy);
        for (const auto& e : pq) {
            if (!inside) break;
            // A segment parallel to this side is dropped when it lies outside it and is unaffected
            // by the side otherwise.
            if (e[0] == 0) {
                if (e[1] < 0) inside = false;
            } else {
                const double t = e[1] / e[0];
                if (e[0] < 0) {
                    t0 = std::max(t0, t);
                } else {
                    t1 = std::min(t1, t);
                }
                if (t0 > t1) inside = false;
            }
        }
        if (!inside) {
            flush();
            continue;
        }
        const POINT p{Clamp(a.x + t0 * dx), Clamp(a.y + t0 * dy)};
        const POINT q{Clamp(a.x + t1 * dx), Clamp(a.y + t1 * dy)};
        // A new run starts when the segment enters the guard from outside or does not start where
        // the last one ended, so separate pieces are never joined.
        if (run.empty() || t0 > 0 || run.back().x != p.x || run.back().y != p.y) {
            flush();
            run.push_back(p);
        }
        run.push_back(q);
        // A segment that leaves the guard ends its run.
        if (t1 < 1) flush();
    }
    flush();
}

RECT Player::Guard() const {
    const PenDesc& p = st_.pen;
    // The guard is the bounds widened by half the pen's device width plus 4 pixels, so a clipped
    // end or its thickness falls outside the visible area: bounds 0..100 by 0..50 with a 2-pixel
    // pen give -6..106 by -6..56.
    const double reach = std::abs(bounds_.right - bounds_.left) + std::abs(bounds_.bottom - bounds_.top) + 2.0;
    const double w = std::isfinite(p.width * (ScaleX() + ScaleY())) ? p.width * (ScaleX() + ScaleY()) / 2 : 0;
    const int m = static_cast<int>(std::clamp(w, 0.0, reach)) + 4;
    return RECT{bounds_.left - m, bounds_.top - m, bounds_.right + m, bounds_.bottom + m};
}

std::vector<POINT> Player::ClipPolygon(const std::vector<Pt>& points) const {
    // Sutherland-Hodgman against the guard's four sides.
    const RECT g = Guard();
    std::vector<Pt> in = points, out;
    for (int side = 0; side < 4 && !in.empty(); ++side) {
        auto inside = [&](const Pt& q) {
            switch (side) {
                case 0:
                    return q.x >= g.left;
                case 1:
                    return q.x <= g.right;
                case 2:
                    return q.y >= g.top;
                default:
                    return q.y <= g.bottom;
            }
        };
        auto cut = [&](const Pt& a, const Pt& b) {
            // cut is reached only when a and b lie on opposite sides of this edge, so its divisor
            // is never zero.
            const double edge = side == 0 ? g.left : side == 1 ? g.right : side == 2 ? g.top : g.bottom;
            if (side < 2) {
                const double t = (edge - a.x) / (b.x - a.x);
                return Pt{edge, a.y + t * (b.y - a.y)};
            }
            const double t = (edge - a.y) / (b.y - a.y);
            return Pt{a.x + t * (b.x - a.x), edge};
        };
        out.clear();
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Pt& a = in[i];
            const Pt& b = in[(i + 1) % in.size()];
            const bool ia = inside(a), ib = inside(b);
            if (ia) out.push_back(a);
            if (ia != ib) out.push_back(cut(a, b));
        }
        // Each pass clips the result of the previous side; when every point is outside, the
        // polygon is empty and the remaining sides are skipped.
        in.swap(out);
    }
    std::vector<POINT> result;
    result.reserve(in.size());
    for (const Pt& q : in) result.push_back(POINT{Clamp(q.x), Clamp(q.y)});
    return result;
}

bool Player::MapsExactly(Pt p) const {
    const Pt q = MapF(p.x, p.y);
    // True when the mapped point is within ±2^24, where Clamp does not move it; otherwise shapes
    // go through polygons, which are clipped before rounding.
    return std::fabs(q.x) <= kCoordLimit && std::fabs(q.y) <= kCoordLimit;
}

bool Player::BoxMapsExactly(double l, double t, double r, double b) const {
    return MapsExactly(Pt{l, t}) && MapsExactly(Pt{r, b});
}

void Player::Polygon(const std::vector<Pt>& points) {
    PolyPolygon({points});
}

void Player::PolyPolygon(const std::vector<std::vector<Pt>>& polygons) {
    std::vector<std::vector<Pt>> mapped;
    for (const auto& poly : polygons) {
        // Polygons with fewer than two points are skipped.
        if (poly.size() < 2) continue;
        mapped.emplace_back();
        for (const Pt& p : poly) mapped.back().push_back(MapF(p.x, p.y));
    }
    if (mapped.empty()) return;
    if (inPath_) {
        // Path figures are stored in device coordinates, mapped with the mapping in force when
        // they were added.
        for (const auto& m : mapped) AddFigure(m, true);
        return;
    }
    DrawPolygons(mapped, true, true);
}

void Player::PolyPolyline(const std::vector<std::vector<Pt>>& lines) {
    for (const auto& line : lines) Polyline(line);
}

void Player::DrawPolygons(const std::vector<std::vector<Pt>>& polygons, bool fill, bool stroke) {
    Realize();
    if (fill && st_.brush.style != BS_NULL) {
        std::vector<POINT> all;
        POINT first{0, 0};
        bool haveFirst = false;
        for (const auto& poly : polygons) {
            const std::vector<POINT> cut = ClipPolygon(poly);
            if (cut.size() < 3) continue;
            if (!haveFirst) {
                first = cut.front();
                haveFirst = true;
            }
            all.insert(all.end(), cut.begin(), cut.end());
            // Each polygon returns to its own first point and then to the first polygon's first
            // point; the next polygon starts from that point, so the link between them is drawn
            // there and back and adds no area. All polygons are then filled by one call, where
            // overlaps make holes under the fill mode.
            all.push_back(cut.front());
            all.push_back(first);
        }
        if (all.size() >= 3) {
            // The null pen is selected during the fill so the outline comes only from the clipped
            // polylines below.
            HGDIOBJ pen = SelectObject(dc_, GetStockObject(NULL_PEN));
            plat::Polygon(dc_, all.data(), static_cast<int>(all.size()));
            SelectObject(dc_, pen);
        }
    }
    if (stroke && st_.pen.style != PS_NULL) {
        for (const auto& poly : polygons) {
            std::vector<Pt> closed = poly;
            // Each polygon is closed by repeating its first point before stroking.
            closed.push_back(poly.front());
            DrawPolylineDevice(closed);
        }
    }
}

void Player::PolyBezier(const std::vector<Pt>& points, bool fromPosition) {
    std::vector<Pt> src;
    if (fromPosition) src.push_back(st_.position);
    src.insert(src.end(), points.begin(), points.end());
    // A curve needs a start point plus three more points.
    if (src.size() < 4) return;
    std::vector<Pt> flat{src[0]};
    // Each following group of three points adds one cubic of 16 points, and points left over
    // without a full group are ignored: 7 points give 2 curves and 33 points.
    for (std::size_t i = 0; i + 3 < src.size(); i += 3) {
        const Pt a = src[i], b = src[i + 1], c = src[i + 2], d = src[i + 3];
        for (int k = 1; k <= kBezierSteps; ++k) {
            const double t = static_cast<double>(k) / kBezierSteps, u = 1 - t;
            flat.push_back(Pt{u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                              u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y});
        }
    }
    if (fromPosition) {
        // PolylineTo adds the current position itself, so the start point is not passed again.
        PolylineTo(std::vector<Pt>(flat.begin() + 1, flat.end()));
        return;
    }
    Polyline(flat);
}

void Player::Rect(double l, double t, double r, double b) {
    // Paths, rotated or sheared mappings and coordinates beyond ±2^24 go through polygons; only
    // the remaining case uses the device's own rectangle.
    if (inPath_ || !AxisAligned()) {
        PolyPolygon({{Pt{l, t}, Pt{r, t}, Pt{r, b}, Pt{l, b}}});
        return;
    }
    if (!BoxMapsExactly(l, t, r, b)) {
        PolyPolygon({{Pt{l, t}, Pt{r, t}, Pt{r, b}, Pt{l, b}}});
        return;
    }
    const RECT box = MapBox(l, t, r, b);
    Realize();
    plat::Rectangle(dc_, box.left, box.top, box.right, box.bottom);
}

void Player::RoundRect(double l, double t, double r, double b, double w, double h) {
    // The corner radii are half the given sizes, limited to half the box: a box 100 wide with w =
    // 20 has rx = 10, and w = 300 gives rx = 50.
    const double rx = std::min(std::fabs(w), std::fabs(r - l)) / 2, ry = std::min(std::fabs(h), std::fabs(b - t)) / 2;
    const double x0 = std::min(l, r), x1 = std::max(l, r), y0 = std::min(t, b), y1 = std::max(t, b);
    std::vector<Pt> pts;
    // Four quarter arcs of 9 points each run counterclockwise from the top-right corner, 36 points
    // in all, making one closed polygon.
    EllipseArc(x1 - 2 * rx, y0, x1, y0 + 2 * ry, 0, kPi / 2, 8, pts);
    EllipseArc(x0, y0, x0 + 2 * rx, y0 + 2 * ry, kPi / 2, kPi, 8, pts);
    EllipseArc(x0, y1 - 2 * ry, x0 + 2 * rx, y1, kPi, 1.5 * kPi, 8, pts);
    EllipseArc(x1 - 2 * rx, y1 - 2 * ry, x1, y1, 1.5 * kPi, 2 * kPi, 8, pts);
    PolyPolygon({pts});
}

void Player::Ellipse(double l, double t, double r, double b) {
    const RECT box = MapBox(l, t, r, b);
    if (inPath_ || !AxisAligned() || !BoxMapsExactly(l, t, r, b)) {
        std::vector<Pt> pts;
        // The polygon ellipse gets the point count Steps derives from the device box.
        EllipseArc(l, t, r, b, 0, 2 * kPi, Steps(box), pts);
        PolyPolygon({pts});
        return;
    }
    Realize();
    plat::Ellipse(dc_, box.left, box.top, box.right, box.bottom);
}

void Player::ArcShape(int kind, double l, double t, double r, double b, Pt start, Pt end) {
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const RECT box = MapBox(l, t, r, b);
    // Kind 0 is an arc, 1 a pie, 2 (the default) a chord and 3 an arc continued from the current
    // position, which always goes through the polyline path.
    if (kind == 3 || inPath_ || !AxisAligned() || !BoxMapsExactly(l, t, r, b) || !MapsExactly(start) ||
        !MapsExactly(end)) {
        // Each offset is scaled by the other axis's size, so the radial point maps to the
        // ellipse's parametric angle; y is negated because screen y grows downward.
        double a0 = std::atan2(-(start.y - cy) * std::fabs(r - l), (start.x - cx) * std::fabs(b - t));
        double a1 = std::atan2(-(end.y - cy) * std::fabs(r - l), (end.x - cx) * std::fabs(b - t));
        // The arc always runs counterclockwise from start to end, and equal angles give a whole
        // ellipse.
        if (a1 <= a0) a1 += 2 * kPi;
        std::vector<Pt> pts;
        EllipseArc(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b), a0, a1, Steps(box), pts);
        if (kind == 3) {
            PolylineTo(pts);
        } else if (kind == 0) {
            Polyline(pts);
        } else {
            // A pie adds the centre before closing; a chord closes straight from the end of the
            // arc back to its start.
            if (kind == 1) pts.push_back(Pt{cx, cy});
            PolyPolygon({pts});
        }
        return;
    }
    Realize();
    const POINT s = Map(start), e = Map(end);
    switch (kind) {
        case 0:
            plat::Arc(dc_, box.left, box.top, box.right, box.bottom, s.x, s.y, e.x, e.y);
            break;
        case 1:
            plat::Pie(dc_, box.left, box.top, box.right, box.bottom, s.x, s.y, e.x, e.y);
            break;
        default:
            plat::Chord(dc_, box.left, box.top, box.right, box.bottom, s.x, s.y, e.x, e.y);
            break;
    }
}

void Player::SetPixel(Pt p, COLORREF color) {
    const POINT q = Map(p);
    SetPixelV(dc_, q.x, q.y, color);
}

void Player::Text(Pt p, const std::string& utf8, UINT options, const RECT* opaque) {
    if (inPath_) return;
    Realize();
    RealizeFont();
    // With ETO_OPAQUE and a box, the box is filled with the background colour before any text, and
    // is filled even when the string is empty.
    if (opaque && (options & 0x0002)) {  // ETO_OPAQUE: the rectangle in the background colour
        HBRUSH bk = CreateSolidBrush(st_.bkColor);
        if (bk) {
            const RECT box = MapBox(opaque->left, opaque->top, opaque->right, opaque->bottom);
            FillRect(dc_, &box, bk);
            DeleteObject(bk);
        }
    }
    if (utf8.empty()) return;
    const bool fromPosition = (st_.textAlign & TA_UPDATECP) != 0;
    // Current-position text is handled here by starting at the player's own position, so the flag
    // is removed from the context's alignment.
    SetTextAlign(dc_, st_.textAlign & ~TA_UPDATECP);
    const POINT at = Map(fromPosition ? st_.position : p);
    // At most 4096 bytes of the string are drawn.
    TextOutA(dc_, at.x, at.y, utf8.data(), static_cast<int>(std::min<std::size_t>(utf8.size(), 4096)));
}

void Player::PatBlt(double l, double t, double w, double h, DWORD rop) {
    if (inPath_) return;
    Realize();
    RECT box = MapBox(l, t, l + w, t + h);
    const RECT g = Guard();
    // Limiting the box to the guard keeps huge boxes within device range; an empty result draws
    // nothing.
    box = RECT{std::max(box.left, g.left), std::max(box.top, g.top), std::min(box.right, g.right),
               std::min(box.bottom, g.bottom)};
    if (box.left >= box.right || box.top >= box.bottom) return;
    plat::PatBlt(dc_, box.left, box.top, box.right - box.left, box.bottom - box.top, rop);
}

void Player::DibBlt(Bytes header, Bytes bits, double x, double y, double w, double h, double sx, double sy, double sw,
                    double sh, DWORD rop, bool sourceFromBottom) {
    if (inPath_) return;
    Image image;
    if (!DecodeDib(header, bits, image)) return;
    // Rows of a bottom-up bitmap are counted from the bottom.
    const bool topDown = header.size() >= 12 && U32(header.data()) >= 40 && I32(header.data() + 8) < 0;
    // Source rows are counted from the bottom here: an image 100 rows high with sy = 10 and sh =
    // 20 starts at row 70 from the top.
    if (sourceFromBottom && !topDown) sy = image.height - sy - sh;
    const Pt p = MapF(x, y), q = MapF(x + w, y + h);
    const double lx = std::clamp(p.x, -kCoordLimit, kCoordLimit), ly = std::clamp(p.y, -kCoordLimit, kCoordLimit);
    const double rx = std::clamp(q.x, -kCoordLimit, kCoordLimit), ry = std::clamp(q.y, -kCoordLimit, kCoordLimit);
    const auto dx = std::llround(lx), dy = std::llround(ly);
    const auto dw = std::llround(rx) - dx, dh = std::llround(ry) - dy;
    // A destination that rounds to zero width or height draws nothing; negative sizes are passed
    // on as they are.
    if (dw == 0 || dh == 0) return;
    const auto s0 = std::llround(std::clamp(sx, -kCoordLimit, kCoordLimit));
    const auto t0 = std::llround(std::clamp(sy, -kCoordLimit, kCoordLimit));
    const auto s1 = std::llround(std::clamp(sx + sw, -kCoordLimit, kCoordLimit));
    const auto t1 = std::llround(std::clamp(sy + sh, -kCoordLimit, kCoordLimit));
    if (rop == SRCCOPY) {
        gdi::DeviceContext* dc = gdi::ToDC(dc_);
        if (!dc) return;
        // DrawImage takes device coordinates, so the context's origin is added to the logical
        // position.
        DrawImage(*dc, image, dx + dc->origin.x, dy + dc->origin.y, dw, dh, s0, t0, s1, t1);
        return;
    }
    // Other raster operations go through the device's own stretch.
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = image.pixels[i] & 0x00FFFFFFu;
    HBITMAP bitmap = CreateBitmap(image.width, image.height, 1, 32, rows.data());
    HDC src = bitmap ? CreateCompatibleDC(dc_) : nullptr;
    if (src) {
        // Realize runs first because raster operations other than a plain copy can use the
        // selected brush.
        Realize();
        HGDIOBJ old = SelectObject(src, bitmap);
        StretchBlt(dc_, static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(dw), static_cast<int>(dh), src,
                   static_cast<int>(s0), static_cast<int>(t0), static_cast<int>(s1 - s0), static_cast<int>(t1 - t0),
                   rop);
        SelectObject(src, old);
        DeleteDC(src);
    }
    if (bitmap) DeleteObject(bitmap);
}

// ---- paths ----

void Player::BeginPath() {
    inPath_ = true;
    figures_.clear();
    closed_.clear();
    // Figures from an earlier path that was never filled are dropped.
    figureOpen_ = false;
}

void Player::CloseFigure() {
    // Only an open figure is marked closed, which is the last one added.
    if (figureOpen_ && !closed_.empty()) closed_.back() = true;
    figureOpen_ = false;
}

void Player::AddFigure(const std::vector<Pt>& points, bool closed) {
    // Empty figures and figures beyond 65536 are dropped.
    if (points.empty() || figures_.size() >= 65536) return;
    figures_.push_back(points);
    closed_.push_back(closed);
    figureOpen_ = false;
}

void Player::FillPath(bool stroke, bool fill) {
    // Path mode ends before drawing, so the draw calls below go to the device instead of adding
    // figures.
    inPath_ = false;
    std::vector<std::vector<Pt>> polygons;
    for (const auto& figure : figures_) {
        if (figure.size() >= 2) polygons.push_back(figure);
    }
    if (!polygons.empty()) {
        if (fill) DrawPolygons(polygons, true, false);
        if (stroke) {
            for (std::size_t i = 0; i < figures_.size(); ++i) {
                std::vector<Pt> line = figures_[i];
                if (line.size() < 2) continue;
                // A filled path is stroked closed even where its figures were left open.
                if (closed_[i] || fill) line.push_back(line.front());
                DrawPolylineDevice(line);
            }
        }
    }
    figures_.clear();
    closed_.clear();
    figureOpen_ = false;
}

}  // namespace plat::pictures
