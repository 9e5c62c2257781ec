// The records of both metafile kinds, read field by field and handed to the
// player's operations. A record too short for its fields, or one this player
// has no operation for, is skipped.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pictures/metafile_player.h"

namespace plat::pictures {

namespace {

// Windows metafile record functions.
enum : unsigned {
    kWmfSaveDc = 0x001E,
    kWmfCreatePalette = 0x00F7,
    kWmfSetBkMode = 0x0102,
    kWmfSetRop2 = 0x0104,
    kWmfSetPolyFillMode = 0x0106,
    kWmfRestoreDc = 0x0127,
    kWmfSelectObject = 0x012D,
    kWmfSetTextAlign = 0x012E,
    kWmfDibCreatePatternBrush = 0x0142,
    kWmfDeleteObject = 0x01F0,
    kWmfCreatePatternBrush = 0x01F9,
    kWmfSetBkColor = 0x0201,
    kWmfSetTextColor = 0x0209,
    kWmfSetWindowOrg = 0x020B,
    kWmfSetWindowExt = 0x020C,
    kWmfOffsetWindowOrg = 0x020F,
    kWmfLineTo = 0x0213,
    kWmfMoveTo = 0x0214,
    kWmfCreatePenIndirect = 0x02FA,
    kWmfCreateFontIndirect = 0x02FB,
    kWmfCreateBrushIndirect = 0x02FC,
    kWmfPolygon = 0x0324,
    kWmfPolyline = 0x0325,
    kWmfScaleWindowExt = 0x0410,
    kWmfIntersectClipRect = 0x0416,
    kWmfEllipse = 0x0418,
    kWmfRectangle = 0x041B,
    kWmfSetPixel = 0x041F,
    kWmfTextOut = 0x0521,
    kWmfPolyPolygon = 0x0538,
    kWmfRoundRect = 0x061C,
    kWmfPatBlt = 0x061D,
    kWmfCreateRegion = 0x06FF,
    kWmfArc = 0x0817,
    kWmfPie = 0x081A,
    kWmfChord = 0x0830,
    kWmfDibBitBlt = 0x0940,
    kWmfExtTextOut = 0x0A32,
    kWmfDibStretchBlt = 0x0B41,
    kWmfStretchDib = 0x0F43,
};

// Enhanced metafile record types.
enum : std::uint32_t {
    kEmrPolyBezier = 2,
    kEmrPolygon = 3,
    kEmrPolyline = 4,
    kEmrPolyBezierTo = 5,
    kEmrPolylineTo = 6,
    kEmrPolyPolyline = 7,
    kEmrPolyPolygon = 8,
    kEmrSetWindowExtEx = 9,
    kEmrSetWindowOrgEx = 10,
    kEmrSetViewportExtEx = 11,
    kEmrSetViewportOrgEx = 12,
    kEmrSetPixelV = 15,
    kEmrSetMapMode = 17,
    kEmrSetBkMode = 18,
    kEmrSetPolyFillMode = 19,
    kEmrSetRop2 = 20,
    kEmrSetTextAlign = 22,
    kEmrSetTextColor = 24,
    kEmrSetBkColor = 25,
    kEmrMoveToEx = 27,
    kEmrIntersectClipRect = 30,
    kEmrScaleViewportExtEx = 31,
    kEmrScaleWindowExtEx = 32,
    kEmrSaveDc = 33,
    kEmrRestoreDc = 34,
    kEmrSetWorldTransform = 35,
    kEmrModifyWorldTransform = 36,
    kEmrSelectObject = 37,
    kEmrCreatePen = 38,
    kEmrCreateBrushIndirect = 39,
    kEmrDeleteObject = 40,
    kEmrEllipse = 42,
    kEmrRectangle = 43,
    kEmrRoundRect = 44,
    kEmrArc = 45,
    kEmrChord = 46,
    kEmrPie = 47,
    kEmrCreatePalette = 49,
    kEmrLineTo = 54,
    kEmrArcTo = 55,
    kEmrBeginPath = 59,
    kEmrEndPath = 60,
    kEmrCloseFigure = 61,
    kEmrFillPath = 62,
    kEmrStrokeAndFillPath = 63,
    kEmrStrokePath = 64,
    kEmrAbortPath = 68,
    kEmrExtSelectClipRgn = 75,
    kEmrBitBlt = 76,
    kEmrStretchBlt = 77,
    kEmrSetDiBitsToDevice = 80,
    kEmrStretchDiBits = 81,
    kEmrExtCreateFontIndirectW = 82,
    kEmrExtTextOutA = 83,
    kEmrExtTextOutW = 84,
    kEmrPolyBezier16 = 85,
    kEmrPolygon16 = 86,
    kEmrPolyline16 = 87,
    kEmrPolyBezierTo16 = 88,
    kEmrPolylineTo16 = 89,
    kEmrPolyPolyline16 = 90,
    kEmrPolyPolygon16 = 91,
    kEmrCreateMonoBrush = 93,
    kEmrCreateDibPatternBrushPt = 94,
    kEmrExtCreatePen = 95,
};

// In an enhanced-metafile object index the top bit marks a stock object; the remaining bits are
// the stock number handed to SelectStock.
constexpr std::uint32_t kStockFlag = 0x80000000u;
// ExtTextOut option bits. In a WMF record either bit means four words of rectangle come before the
// string.
constexpr UINT kEtoOpaque = 0x0002, kEtoClipped = 0x0004;

// Appends code point c as UTF-8.
void PutUtf8(std::string& out, std::uint32_t c) {
    // Chooses one to four bytes by the size of c. For example, 0xE9 takes the two-byte branch and
    // yields 0xC3 then 0xA9. No caller passes a surrogate value: Latin1 gives at most 0xFF and
    // Utf16 replaces unpaired ones.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Single-byte text (taken as Latin-1) up to its first NUL, as UTF-8.
std::string Latin1(const std::uint8_t* p, std::size_t n) {
    std::string out;
    // Each byte is its own code point, so bytes of 0x80 and above grow to two UTF-8 bytes. n
    // bounds the read when no NUL comes first.
    for (std::size_t i = 0; i < n && p[i] != 0; ++i) PutUtf8(out, p[i]);
    return out;
}

// UTF-16 text of n units up to its first NUL, as UTF-8.
std::string Utf16(const std::uint8_t* p, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c = U16(p + 2 * i);
        if (c == 0) break;
        // A high surrogate followed by a low one forms one code point. For example, 0xD83D then
        // 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i steps past the low unit. The
        // i + 1 < n test keeps the pair inside the n units.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            const std::uint32_t low = U16(p + 2 * i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // Surrogates left unpaired, whether high or low, become U+FFFD so that PutUtf8 only ever
        // sees scalar values.
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        PutUtf8(out, c);
    }
    return out;
}

}  // namespace

// ---- Windows metafiles ----

void Player::PlayWmf() {
    // Each record holds a 32-bit size counted in 16-bit words, including its own 6-byte header,
    // then a 16-bit function, then the parameters.
    const std::vector<std::uint8_t>& b = mf_.bytes_;
    std::size_t i = mf_.first_;
    while (i + 6 <= mf_.end_) {
        const std::uint64_t words = U32(b.data() + i);
        // A size under 3 words cannot hold its own header, and one that Within rejects against
        // end_ gives no trustworthy next boundary. Either case ends playback instead of skipping
        // ahead.
        if (words < 3 || !Within(i, words * 2, mf_.end_)) break;
        // For example, words = 5 is 10 bytes, of which 4 are parameters.
        Dispatch(U16(b.data() + i + 4), b.data() + i + 6, static_cast<std::size_t>(words * 2 - 6));
        i += static_cast<std::size_t>(words * 2);
    }
}

void Player::Dispatch(unsigned function, const std::uint8_t* p, std::size_t size) {
    // An odd trailing byte is left out of words, and each length test below is in words.
    const std::size_t words = size / 2;
    // w reads word k as signed and u as unsigned. colour reads 32 bits at words k and k+1 and
    // keeps the low 24. Scalar parameters stand last-first, so y comes at a lower index than x in
    // the calls below.
    auto w = [p](std::size_t k) { return static_cast<double>(I16(p + 2 * k)); };
    auto u = [p](std::size_t k) { return static_cast<unsigned>(U16(p + 2 * k)); };
    auto colour = [p](std::size_t k) { return U32(p + 2 * k) & 0x00FFFFFFu; };
    auto points = [&](std::size_t at, std::size_t n) {
        std::vector<Pt> out;
        // Stops early when a pair would run past the record. A count larger than the record holds
        // therefore yields fewer points, never a read beyond it.
        for (std::size_t k = 0; k < n && at + 2 * k + 1 < words; ++k)
            out.push_back(Pt{w(at + 2 * k), w(at + 2 * k + 1)});
        return out;
    };
    // A device-independent bitmap packed at the end of a record.
    auto dib = [&](std::size_t at, auto&& use) {
        // at counts words, and the packed bitmap runs to the record end. When DibHeaderBytes gives
        // 0, or more than the bitmap holds, use is never called.
        if (at * 2 > size) return;
        const Bytes packed(p + at * 2, size - at * 2);
        const std::size_t header = DibHeaderBytes(packed);
        if (header == 0 || header > packed.size()) return;
        use(packed, packed.subspan(header));
    };
    switch (function) {
        case kWmfSaveDc:
            SaveState();
            break;
        case kWmfRestoreDc:
            // The number is read signed and handed on as it stands.
            if (words >= 1) RestoreState(static_cast<int>(w(0)));
            break;
        case kWmfSetBkMode:
            // Each mode or colour change raises dirty_. Text alignment below is stored without
            // raising it.
            if (words >= 1) st_.bkMode = static_cast<int>(u(0)), dirty_ = true;
            break;
        case kWmfSetRop2:
            if (words >= 1) st_.rop2 = static_cast<int>(u(0)), dirty_ = true;
            break;
        case kWmfSetPolyFillMode:
            if (words >= 1) st_.polyFillMode = static_cast<int>(u(0)), dirty_ = true;
            break;
        case kWmfSetTextAlign:
            if (words >= 1) st_.textAlign = u(0);
            break;
        case kWmfSetBkColor:
            if (words >= 2) st_.bkColor = colour(0), dirty_ = true;
            break;
        case kWmfSetTextColor:
            if (words >= 2) st_.textColor = colour(0), dirty_ = true;
            break;
        case kWmfSetWindowOrg:
            // Word 0 is y and word 1 is x. SetWindowOrg and SetWindowExt rebuild the mapping.
            if (words >= 2) SetWindowOrg(w(1), w(0));
            break;
        case kWmfSetWindowExt:
            if (words >= 2) SetWindowExt(w(1), w(0));
            break;
        case kWmfOffsetWindowOrg:
            // The offsets are added to the current origin in logical units.
            if (words >= 2) SetWindowOrg(st_.winOrgX + w(1), st_.winOrgY + w(0));
            break;
        case kWmfScaleWindowExt:
            // The words are y denominator, y numerator, x denominator and x numerator. A zero
            // denominator skips the record. For example, an x extent of 1000 with numerator 1 and
            // denominator 2 becomes 500.
            if (words >= 4 && w(0) != 0 && w(2) != 0) {
                SetWindowExt(st_.winExtX * w(3) / w(2), st_.winExtY * w(1) / w(0));
            }
            break;
        case kWmfMoveTo:
            if (words >= 2) MoveTo(Pt{w(1), w(0)});
            break;
        case kWmfLineTo:
            if (words >= 2) LineTo(Pt{w(1), w(0)});
            break;
        case kWmfPolyline:
        case kWmfPolygon:
            if (words >= 1) {
                // Word 0 is the point count. The pairs follow, each as x then y, and are not
                // reversed.
                const std::vector<Pt> pts = points(1, u(0));
                if (function == kWmfPolygon) {
                    Polygon(pts);
                } else {
                    Polyline(pts);
                }
            }
            break;
        case kWmfPolyPolygon: {
            if (words < 1) break;
            const std::size_t n = u(0);
            // The counts for all n polygons must fit before any point is read.
            if (1 + n > words) break;
            std::vector<std::vector<Pt>> polys;
            // Points start after the counts. A polygon whose points run past the record ends the
            // loop, and the polygons read so far are still drawn.
            std::size_t at = 1 + n;
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t count = u(1 + k);
                if (at + 2 * count > words) break;
                polys.push_back(points(at, count));
                at += 2 * count;
            }
            PolyPolygon(polys);
            break;
        }
        case kWmfRectangle:
            // The words hold bottom, right, top, left, and are passed on as left, top, right,
            // bottom.
            if (words >= 4) Rect(w(3), w(2), w(1), w(0));
            break;
        case kWmfEllipse:
            if (words >= 4) Ellipse(w(3), w(2), w(1), w(0));
            break;
        case kWmfRoundRect:
            // Corner height is at word 0 and width at word 1, with the box in the four words
            // after.
            if (words >= 6) RoundRect(w(5), w(4), w(3), w(2), w(1), w(0));
            break;
        case kWmfArc:
        case kWmfPie:
        case kWmfChord:
            if (words >= 8) {
                // The end point is at words 0–1, the start point at 2–3 and the box at 4–7, all
                // last-first.
                ArcShape(function == kWmfArc   ? 0
                         : function == kWmfPie ? 1
                                               : 2,
                         w(7), w(6), w(5), w(4), Pt{w(3), w(2)}, Pt{w(1), w(0)});
            }
            break;
        case kWmfSetPixel:
            // The colour fills words 0–1, so y is word 2 and x is word 3.
            if (words >= 4) SetPixel(Pt{w(3), w(2)}, colour(0));
            break;
        case kWmfTextOut: {
            if (words < 1) break;
            // The string of n bytes is padded to whole words. For example, n = 5 gives padded = 3,
            // with y at word 4 and x at word 5, so at least 6 words are needed.
            const std::size_t n = u(0), padded = (n + 1) / 2;
            if (1 + padded + 2 > words) break;
            const std::string text = Latin1(p + 2, n);
            Text(Pt{w(1 + padded + 1), w(1 + padded)}, text, 0, nullptr);
            break;
        }
        case kWmfExtTextOut: {
            if (words < 4) break;
            // The reference point is y at word 0 and x at word 1, then the byte count at word 2
            // and the options at word 3.
            const Pt at{w(1), w(0)};
            const std::size_t n = u(2);
            const UINT options = u(3);
            std::size_t stringAt = 4;
            RECT box{0, 0, 0, 0};
            const bool hasRect = (options & (kEtoOpaque | kEtoClipped)) != 0;
            if (hasRect) {
                if (words < 8) break;
                // The four words are taken in order as left, top, right, bottom and handed on
                // unmapped. Without either flag, Text gets no rectangle.
                box = RECT{static_cast<LONG>(w(4)), static_cast<LONG>(w(5)), static_cast<LONG>(w(6)),
                           static_cast<LONG>(w(7))};
                stringAt = 8;
            }
            // Refuses a string running past the record end. Nothing after the n string bytes is
            // read.
            if (stringAt * 2 + n > size) break;
            Text(at, Latin1(p + stringAt * 2, n), options, hasRect ? &box : nullptr);
            break;
        }
        case kWmfPatBlt:
            // The raster operation is the 32-bit value in words 0–1, followed by height, width, y
            // and x.
            if (words >= 6) PatBlt(w(5), w(4), w(3), w(2), U32(p));
            break;
        case kWmfIntersectClipRect:
            if (words >= 4) IntersectClip(w(3), w(2), w(1), w(0));
            break;
        case kWmfDibBitBlt:
            // The form without a bitmap (a reserved word more) paints with the brush.
            if (words == 9) {
                // In this form the reserved word moves the destination up to words 5–8.
                PatBlt(w(8), w(7), w(6), w(5), U32(p));
            } else if (words >= 8) {
                // The bitmap follows 8 words. The destination x, y, width and height are at words
                // 7 down to 4, and the source x and y at 3 and 2. The source size is the
                // destination's width and height, so nothing is stretched.
                dib(8, [&](Bytes header, Bytes bits) {
                    DibBlt(header, bits, w(7), w(6), w(5), w(4), w(3), w(2), w(5), w(4), U32(p), false);
                });
            }
            break;
        case kWmfDibStretchBlt:
            if (words == 11) {
                // With exactly 11 words there is no bitmap, only the destination, which is painted
                // with the brush.
                PatBlt(w(10), w(9), w(8), w(7), U32(p));
            } else if (words >= 10) {
                dib(10, [&](Bytes header, Bytes bits) {
                    // The source width and height are at words 3 and 2 and the source origin at 5
                    // and 4, so source and destination sizes can differ.
                    DibBlt(header, bits, w(9), w(8), w(7), w(6), w(5), w(4), w(3), w(2), U32(p), false);
                });
            }
            break;
        case kWmfStretchDib:
            if (words >= 11) {
                // Word 2 is not read, and the rest shift up by one. This is the only WMF record
                // that passes sourceFromBottom as true.
                dib(11, [&](Bytes header, Bytes bits) {
                    DibBlt(header, bits, w(10), w(9), w(8), w(7), w(6), w(5), w(4), w(3), U32(p), true);
                });
            }
            break;
        case kWmfCreatePenIndirect:
            if (words >= 5) {
                MetaObject o;
                o.kind = MetaObject::kPen;
                // The style keeps only the PS_STYLE_MASK bits. The width comes from word 1 made
                // non-negative; word 2 is not read, and the colour is at words 3–4.
                o.pen = PenDesc{u(0) & PS_STYLE_MASK, w(1) < 0 ? -w(1) : w(1), colour(3)};
                AddWmfObject(o);
            } else {
                // A short record still takes a slot. AddWmfObject numbers objects by the lowest
                // free slot, so leaving it out would shift the index of each later object and
                // later selections would pick the wrong one.
                AddWmfObject(MetaObject{MetaObject::kOther, {}, {}, {}});
            }
            break;
        case kWmfCreateBrushIndirect:
            if (words >= 4) {
                MetaObject o;
                o.kind = MetaObject::kBrush;
                const UINT style = u(0);
                // Any style other than null or hatched falls back to solid with the record's
                // colour. The hatch is at word 3.
                o.brush = BrushDesc{style == BS_NULL || style == BS_HATCHED ? style : BS_SOLID, colour(1),
                                    static_cast<int>(u(3)), nullptr};
                AddWmfObject(o);
            } else {
                AddWmfObject(MetaObject{MetaObject::kOther, {}, {}, {}});
            }
            break;
        case kWmfCreateFontIndirect:
            // Nine words are 18 bytes of fixed fields, so size - 18 below cannot wrap. The face
            // name is read from at most 32 bytes, up to its first NUL.
            if (words >= 9) {
                MetaObject o;
                o.kind = MetaObject::kFont;
                FontDesc& f = o.font;
                // A negative height is kept because FontDesc reads it as character height. Word 3
                // and bytes 14–15 are not read.
                f.height = w(0);
                f.width = w(1) < 0 ? -w(1) : w(1);
                f.escapement = static_cast<int>(w(2));
                f.weight = static_cast<int>(w(4));
                f.italic = p[10];
                f.underline = p[11];
                f.strikeOut = p[12];
                f.charSet = p[13];
                f.quality = p[16];
                f.pitchAndFamily = p[17];
                f.face = Latin1(p + 18, std::min<std::size_t>(32, size - 18));
                AddWmfObject(o);
            } else {
                AddWmfObject(MetaObject{MetaObject::kOther, {}, {}, {}});
            }
            break;
        case kWmfDibCreatePatternBrush: {
            MetaObject o;
            o.kind = MetaObject::kOther;
            // The bitmap follows two words. When it is absent or fails to decode, the entry stays
            // kOther but still takes its slot.
            dib(2, [&](Bytes header, Bytes bits) {
                auto image = std::make_shared<Image>();
                if (DecodeDib(header, bits, *image)) {
                    o.kind = MetaObject::kBrush;
                    o.brush = BrushDesc{BS_PATTERN, 0, 0, image};
                }
            });
            AddWmfObject(o);
            break;
        }
        case kWmfCreatePalette:
        case kWmfCreatePatternBrush:
        case kWmfCreateRegion:
            // Objects the player cannot draw with still take a slot, so that later objects keep
            // their numbers.
            AddWmfObject(MetaObject{MetaObject::kOther, {}, {}, {}});
            break;
        case kWmfSelectObject:
            if (words >= 1) SelectIndex(u(0));
            break;
        case kWmfDeleteObject:
            if (words >= 1) DeleteIndex(u(0));
            break;
        // Any other function is skipped, and the record's length still advances PlayWmf.
        default:
            break;
    }
}

// ---- enhanced metafiles ----

void Player::PlayEmf() {
    // Each record is a 32-bit type and a 32-bit byte size that includes the header. The whole
    // record is handed on, so offsets in DispatchEmf count from the record start.
    const std::vector<std::uint8_t>& b = mf_.bytes_;
    std::size_t i = mf_.first_;
    while (i + 8 <= mf_.end_) {
        const std::uint32_t type = U32(b.data() + i), size = U32(b.data() + i + 4);
        // A size under 8 or past end_ ends playback, since no later boundary can be trusted.
        if (size < 8 || !Within(i, size, mf_.end_)) break;
        if (type == 14) break;  // end of file
        DispatchEmf(type, b.data() + i, size);
        i += size;
    }
}

void Player::DispatchEmf(std::uint32_t type, const std::uint8_t* r, std::size_t size) {
    // has guards the fixed-offset reads. l reads signed 32 bits, d reads unsigned 32 bits, and f
    // reads a 32-bit float widened to double.
    auto has = [size](std::size_t bytes) { return size >= bytes; };
    auto l = [r](std::size_t at) { return static_cast<double>(I32(r + at)); };
    auto d = [r](std::size_t at) { return U32(r + at); };
    auto f = [r](std::size_t at) {
        float v;
        std::memcpy(&v, r + at, 4);
        return static_cast<double>(v);
    };
    // Points at `at`: 32-bit pairs, or 16-bit ones for the compact records.
    auto points = [&](std::size_t at, std::size_t n, bool small) {
        std::vector<Pt> out;
        const std::size_t each = small ? 4 : 8;
        // The whole array must fit or an empty vector is returned. n * each is formed in 64 bits,
        // so a huge count cannot wrap past the check.
        if (!Within(at, static_cast<std::uint64_t>(n) * each, size)) return out;
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint8_t* q = r + at + k * each;
            out.push_back(small ? Pt{static_cast<double>(I16(q)), static_cast<double>(I16(q + 2))}
                                : Pt{static_cast<double>(I32(q)), static_cast<double>(I32(q + 4))});
        }
        return out;
    };
    // The bitmap a record carries at (offBmi, cbBmi) and (offBits, cbBits).
    auto dib = [&](std::size_t offsets, auto&& use) {
        // offsets names the first of four 32-bit fields: header offset and size, then bits offset
        // and size, all from the record start. An empty header skips the bitmap, while empty bits
        // are allowed.
        if (!has(offsets + 16)) return;
        const std::uint32_t offBmi = d(offsets), cbBmi = d(offsets + 4), offBits = d(offsets + 8),
                            cbBits = d(offsets + 12);
        if (cbBmi == 0 || !Within(offBmi, cbBmi, size) || !Within(offBits, cbBits, size)) return;
        use(Bytes(r + offBmi, cbBmi), Bytes(r + offBits, cbBits));
    };
    // The 16-bit point records store each point in 4 bytes; all others use 8.
    const bool small = type >= kEmrPolyBezier16 && type <= kEmrPolyPolygon16;
    switch (type) {
        case kEmrPolyBezier:
        case kEmrPolygon:
        case kEmrPolyline:
        case kEmrPolyBezierTo:
        case kEmrPolylineTo:
        case kEmrPolyBezier16:
        case kEmrPolygon16:
        case kEmrPolyline16:
        case kEmrPolyBezierTo16:
        case kEmrPolylineTo16: {
            // The bounds at 8–23 are not read. The count is at 24 and the points at 28. A point
            // array that does not fit comes back empty and is still handed on.
            if (!has(28)) break;
            const std::vector<Pt> pts = points(28, d(24), small);
            // The 16-bit types keep the order of the 32-bit ones at a fixed offset. For example,
            // kEmrPolygon16 maps to kEmrPolygon.
            const std::uint32_t kind = small ? type - (kEmrPolyBezier16 - kEmrPolyBezier) : type;
            if (kind == kEmrPolyBezier) PolyBezier(pts, false);
            if (kind == kEmrPolygon) Polygon(pts);
            if (kind == kEmrPolyline) Polyline(pts);
            if (kind == kEmrPolyBezierTo) PolyBezier(pts, true);
            if (kind == kEmrPolylineTo) PolylineTo(pts);
            break;
        }
        case kEmrPolyPolyline:
        case kEmrPolyPolygon:
        case kEmrPolyPolyline16:
        case kEmrPolyPolygon16: {
            if (!has(32)) break;
            // n is the polygon count and total the point count. The per-polygon counts start at
            // 32, with the points after them.
            const std::uint32_t n = d(24), total = d(28);
            if (!Within(32, std::uint64_t{n} * 4, size)) break;
            std::vector<std::vector<Pt>> polys;
            std::size_t at = 32 + std::size_t{n} * 4;
            std::uint64_t used = 0;
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint32_t count = d(32 + 4 * k);
                // used is a 64-bit running sum capped by total. The first count over the cap, or
                // the first polygon that does not fit, ends the loop, and earlier polygons are
                // still drawn.
                used += count;
                if (used > total) break;
                std::vector<Pt> pts = points(at, count, small);
                if (pts.size() != count) break;
                polys.push_back(std::move(pts));
                at += static_cast<std::size_t>(count) * (small ? 4 : 8);
            }
            if (type == kEmrPolyPolygon || type == kEmrPolyPolygon16) {
                PolyPolygon(polys);
            } else {
                PolyPolyline(polys);
            }
            break;
        }
        case kEmrSetWindowExtEx:
            // x is at 8 and y at 12.
            if (has(16)) SetWindowExt(l(8), l(12));
            break;
        case kEmrSetWindowOrgEx:
            if (has(16)) SetWindowOrg(l(8), l(12));
            break;
        case kEmrSetViewportExtEx:
            // A zero viewport extent in either direction leaves the record ignored and the mapping
            // unchanged.
            if (has(16) && l(8) != 0 && l(12) != 0) {
                st_.vpExtX = l(8);
                st_.vpExtY = l(12);
                UpdateTransform();
            }
            break;
        case kEmrSetViewportOrgEx:
            if (has(16)) {
                st_.vpOrgX = l(8);
                st_.vpOrgY = l(12);
                UpdateTransform();
            }
            break;
        case kEmrScaleViewportExtEx:
        case kEmrScaleWindowExtEx:
            if (has(24) && l(12) != 0 && l(20) != 0) {
                // The numerators are at 8 and 16 and the denominators at 12 and 20. Division is in
                // double, so 1 over 3 scales by a third rather than by zero. A zero ratio is
                // refused because it would flatten the extent.
                const double sx = l(8) / l(12), sy = l(16) / l(20);
                if (sx == 0 || sy == 0) break;
                if (type == kEmrScaleWindowExtEx) {
                    SetWindowExt(st_.winExtX * sx, st_.winExtY * sy);
                } else {
                    st_.vpExtX *= sx;
                    st_.vpExtY *= sy;
                    UpdateTransform();
                }
            }
            break;
        case kEmrSetPixelV:
            if (has(20)) SetPixel(Pt{l(8), l(12)}, d(16) & 0x00FFFFFFu);
            break;
        case kEmrSetMapMode:
            // Values outside kMmText..kMmAnisotropic are ignored.
            if (has(12) && d(8) >= kMmText && d(8) <= kMmAnisotropic) {
                st_.mapMode = static_cast<int>(d(8));
                UpdateTransform();
            }
            break;
        case kEmrSetBkMode:
            if (has(12)) st_.bkMode = static_cast<int>(d(8)), dirty_ = true;
            break;
        case kEmrSetPolyFillMode:
            if (has(12)) st_.polyFillMode = static_cast<int>(d(8)), dirty_ = true;
            break;
        case kEmrSetRop2:
            if (has(12)) st_.rop2 = static_cast<int>(d(8)), dirty_ = true;
            break;
        case kEmrSetTextAlign:
            if (has(12)) st_.textAlign = d(8);
            break;
        case kEmrSetTextColor:
            if (has(12)) st_.textColor = d(8) & 0x00FFFFFFu, dirty_ = true;
            break;
        case kEmrSetBkColor:
            if (has(12)) st_.bkColor = d(8) & 0x00FFFFFFu, dirty_ = true;
            break;
        case kEmrMoveToEx:
            if (has(16)) MoveTo(Pt{l(8), l(12)});
            break;
        case kEmrLineTo:
            if (has(16)) LineTo(Pt{l(8), l(12)});
            break;
        case kEmrIntersectClipRect:
            if (has(24)) IntersectClip(l(8), l(12), l(16), l(20));
            break;
        case kEmrExtSelectClipRgn:
            // Only "no clipping" can be told here: a region copied from nothing.
            if (has(16) && d(8) == 0 && d(12) == RGN_COPY) {
                // The clip goes back to the whole destination bounds and is pushed to the device.
                st_.clip = bounds_;
                ApplyClip();
            }
            break;
        case kEmrSaveDc:
            SaveState();
            break;
        case kEmrRestoreDc:
            if (has(12)) RestoreState(I32(r + 8));
            break;
        case kEmrSetWorldTransform:
        case kEmrModifyWorldTransform: {
            if (!has(32)) break;
            // Six floats at 8–31 hold m11, m12, m21, m22, dx and dy. Any NaN or infinity drops the
            // record.
            const double x[6] = {f(8), f(12), f(16), f(20), f(24), f(28)};
            bool finite = true;
            for (double v : x) finite = finite && std::isfinite(v);
            if (!finite) break;
            double* wt = st_.world;
            // The set record always replaces the transform. The modify record reads its mode at
            // 32, and a record too short for it gets 0, which matches no branch and leaves the
            // transform as it was.
            const std::uint32_t mode = type == kEmrSetWorldTransform ? 4 : (has(36) ? d(32) : 0);
            if (mode == 1) {
                const double id[6] = {1, 0, 0, 1, 0, 0};
                std::copy(id, id + 6, wt);
            } else if (mode == 2 || mode == 3) {
                // Left: x then the old transform; right: the old one then x.
                const double* a = mode == 2 ? x : wt;
                const double* c = mode == 2 ? wt : x;
                // This is the product a·c of two affine matrices with points as row vectors. For
                // example, with an old scale of 2 and x as a shift of dx = 10, mode 3 gives
                // (2,0,0,2,10,0) while mode 2 gives dx = 20.
                const double m[6] = {a[0] * c[0] + a[1] * c[2],        a[0] * c[1] + a[1] * c[3],
                                     a[2] * c[0] + a[3] * c[2],        a[2] * c[1] + a[3] * c[3],
                                     a[4] * c[0] + a[5] * c[2] + c[4], a[4] * c[1] + a[5] * c[3] + c[5]};
                std::copy(m, m + 6, wt);
            } else if (mode == 4) {
                std::copy(x, x + 6, wt);
            } else {
                break;
            }
            // Reached only when the world transform changed, so the mapping is rebuilt just then.
            UpdateTransform();
            break;
        }
        case kEmrSelectObject:
            if (!has(12)) break;
            if (d(8) & kStockFlag) {
                // Stock objects are chosen by number and leave the object table untouched.
                SelectStock(d(8) & ~kStockFlag);
            } else {
                SelectIndex(d(8));
            }
            break;
        case kEmrDeleteObject:
            if (has(12)) DeleteIndex(d(8));
            break;
        case kEmrCreatePen:
            if (has(28)) {
                MetaObject o;
                o.kind = MetaObject::kPen;
                // The index is at 8, the style at 12 and the width's x at 16; its y at 20 is not
                // read. The colour is at 24.
                o.pen = PenDesc{d(12) & PS_STYLE_MASK, l(16) < 0 ? -l(16) : l(16), d(24) & 0x00FFFFFFu};
                SetObject(d(8), o);
            }
            break;
        case kEmrExtCreatePen:
            if (has(52)) {
                MetaObject o;
                o.kind = MetaObject::kPen;
                // Only geometric pens keep the width at 32; cosmetic ones get 0, which is one
                // pixel. A null brush style at 36 makes the pen PS_NULL.
                const bool geometric = (d(28) & PS_TYPE_MASK) == PS_GEOMETRIC;
                o.pen = PenDesc{d(28) & PS_STYLE_MASK, geometric ? static_cast<double>(d(32)) : 0, d(40) & 0x00FFFFFFu};
                if (d(36) == BS_NULL) o.pen.style = PS_NULL;
                SetObject(d(8), o);
            }
            break;
        case kEmrCreateBrushIndirect:
            if (has(24)) {
                MetaObject o;
                o.kind = MetaObject::kBrush;
                const UINT style = d(12);
                // The index is at 8, the style at 12, the colour at 16 and the hatch at 20, with
                // the same solid fallback as the WMF record.
                o.brush = BrushDesc{style == BS_NULL || style == BS_HATCHED ? style : BS_SOLID, d(16) & 0x00FFFFFFu,
                                    static_cast<int>(d(20)), nullptr};
                SetObject(d(8), o);
            }
            break;
        case kEmrCreateMonoBrush:
        case kEmrCreateDibPatternBrushPt:
            // The index is at 8 and the word at 12 is not read. The bitmap offsets start at 16.
            // When decoding fails, kOther is still stored at the index, replacing what was there.
            if (has(32)) {
                MetaObject o;
                o.kind = MetaObject::kOther;
                dib(16, [&](Bytes header, Bytes bits) {
                    auto image = std::make_shared<Image>();
                    if (DecodeDib(header, bits, *image)) {
                        o.kind = MetaObject::kBrush;
                        o.brush = BrushDesc{BS_PATTERN, 0, 0, image};
                    }
                });
                SetObject(d(8), o);
            }
            break;
        case kEmrExtCreateFontIndirectW:
            if (has(104)) {
                MetaObject o;
                o.kind = MetaObject::kFont;
                FontDesc& fd = o.font;
                // The font fields start at 12: height, width, escapement, an unread word at 24,
                // then weight. Bytes 36–37 are unread, and the face is 32 UTF-16 units at 40–103,
                // which has(104) covers.
                fd.height = l(12);
                fd.width = l(16) < 0 ? -l(16) : l(16);
                fd.escapement = I32(r + 20);
                fd.weight = I32(r + 28);
                fd.italic = r[32];
                fd.underline = r[33];
                fd.strikeOut = r[34];
                fd.charSet = r[35];
                fd.quality = r[38];
                fd.pitchAndFamily = r[39];
                fd.face = Utf16(r + 40, 32);
                SetObject(d(8), o);
            }
            break;
        case kEmrCreatePalette:
            // Palettes are kept as kOther so their index is occupied.
            if (has(12)) SetObject(d(8), MetaObject{MetaObject::kOther, {}, {}, {}});
            break;
        case kEmrRectangle:
            if (has(24)) Rect(l(8), l(12), l(16), l(20));
            break;
        case kEmrEllipse:
            if (has(24)) Ellipse(l(8), l(12), l(16), l(20));
            break;
        case kEmrRoundRect:
            if (has(32)) RoundRect(l(8), l(12), l(16), l(20), l(24), l(28));
            break;
        case kEmrArc:
        case kEmrChord:
        case kEmrPie:
        case kEmrArcTo:
            if (has(40)) {
                // Kind 3 draws the arc from the current position.
                const int kind = type == kEmrArc ? 0 : type == kEmrPie ? 1 : type == kEmrChord ? 2 : 3;
                ArcShape(kind, l(8), l(12), l(16), l(20), Pt{l(24), l(28)}, Pt{l(32), l(36)});
            }
            break;
        case kEmrBeginPath:
            BeginPath();
            break;
        case kEmrEndPath:
            EndPath();
            break;
        case kEmrCloseFigure:
            CloseFigure();
            break;
        case kEmrFillPath:
            FillPath(false, true);
            break;
        case kEmrStrokeAndFillPath:
            FillPath(true, true);
            break;
        case kEmrStrokePath:
            FillPath(true, false);
            break;
        case kEmrAbortPath:
            // Runs BeginPath and then leaves path mode, so the path is reset without one being
            // open.
            BeginPath();
            inPath_ = false;
            break;
        case kEmrBitBlt:
        case kEmrStretchBlt: {
            if (!has(100)) break;
            // The destination is at 24–36, the raster operation at 40, the source origin at 44 and
            // 48, and the bitmap offsets at 84. The field at 88 is the header size, and zero means
            // no source bitmap.
            const double x = l(24), y = l(28), cx = l(32), cy = l(36);
            const DWORD rop = d(40);
            if (d(88) == 0) {  // no source bitmap: the brush alone
                PatBlt(x, y, cx, cy, rop);
                break;
            }
            // BitBlt copies at the destination size. StretchBlt takes the source size from 100 and
            // 104, which needs 108 bytes.
            double sw = cx, sh = cy;
            if (type == kEmrStretchBlt) {
                if (!has(108)) break;
                sw = l(100);
                sh = l(104);
            }
            dib(84, [&](Bytes header, Bytes bits) {
                DibBlt(header, bits, x, y, cx, cy, l(44), l(48), sw, sh, rop, false);
            });
            break;
        }
        case kEmrStretchDiBits:
            if (has(80)) {
                dib(48, [&](Bytes header, Bytes bits) {
                    // The destination is at 24 and 28, the source x, y, width and height at 32–44,
                    // the raster operation at 68, and the destination width and height at 72 and
                    // 76.
                    DibBlt(header, bits, l(24), l(28), l(72), l(76), l(32), l(36), l(40), l(44), d(68), true);
                });
            }
            break;
        case kEmrSetDiBitsToDevice:
            if (has(76)) {
                dib(48, [&](Bytes header, Bytes bits) {
                    // A single size at 40 and 44 serves both source and destination, and the copy
                    // is always SRCCOPY.
                    DibBlt(header, bits, l(24), l(28), l(40), l(44), l(32), l(36), l(40), l(44), SRCCOPY, true);
                });
            }
            break;
        case kEmrExtTextOutA:
        case kEmrExtTextOutW: {
            if (!has(76)) break;
            // The text block starts at 36: reference point at 36 and 40, character count at 44,
            // string offset from the record start at 48, options at 52, and the rectangle at
            // 56–68.
            const std::uint32_t chars = d(44), offString = d(48);
            const UINT options = d(52);
            // Wide records take 2 bytes per character. The product is 64-bit, so a large count
            // cannot wrap the bounds check.
            const std::uint64_t bytes = std::uint64_t{chars} * (type == kEmrExtTextOutW ? 2 : 1);
            if (!Within(offString, bytes, size)) break;
            const std::string text =
                type == kEmrExtTextOutW ? Utf16(r + offString, chars) : Latin1(r + offString, chars);
            // Unlike the WMF record, the rectangle is always read and passed, whatever the options
            // hold.
            const RECT box{I32(r + 56), I32(r + 60), I32(r + 64), I32(r + 68)};
            Text(Pt{l(36), l(40)}, text, options, &box);
            break;
        }
        default:
            // Record types without an operation are skipped, and PlayEmf still advances by their
            // size.
            break;
    }
}

}  // namespace plat::pictures
