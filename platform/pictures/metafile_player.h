// The state of one metafile playback and the drawing operations the records
// of both metafile kinds map onto.
//
// Records speak in logical coordinates; the player keeps the mapping from
// them to the pixels of the destination (an affine transform, rebuilt when a
// record changes the window, the viewport, the mapping mode or the world
// transform) and hands the device calls points it has already mapped. Pens,
// brushes and fonts are kept as the records describe them and made into
// device objects only when something is drawn, so that a pen's width and a
// font's height follow the mapping in force at that moment.
//
// Every coordinate handed to the device is clamped to +-2^24, every pen width
// and font height to a size the destination can show, so that no record can
// make the device work far beyond the picture.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pictures/metafile.h"
#include "plat/gdi.h"

namespace plat::pictures {

struct Pt {
    double x = 0, y = 0;
};

struct PenDesc {
    DWORD style = PS_SOLID;  // PS_SOLID .. PS_INSIDEFRAME
    double width = 0;        // logical units; 0 is one pixel whatever the mapping
    COLORREF color = 0;
};

struct BrushDesc {
    UINT style = BS_SOLID;  // BS_SOLID, BS_NULL, BS_HATCHED or BS_PATTERN (a bitmap in `pattern`)
    COLORREF color = 0xFFFFFF;
    int hatch = 0;
    std::shared_ptr<Image> pattern;
};

struct FontDesc {
    double height = 0;  // logical units; negative: character height
    double width = 0;
    int escapement = 0;
    int weight = 0;
    BYTE italic = 0, underline = 0, strikeOut = 0, charSet = 0, quality = 0, pitchAndFamily = 0;
    std::string face;  // UTF-8
};

// One entry of the object table.
struct MetaObject {
    enum Kind { kNone, kPen, kBrush, kFont, kOther } kind = kNone;
    PenDesc pen;
    BrushDesc brush;
    FontDesc font;
};

// Mapping modes.
constexpr int kMmText = 1, kMmLoMetric = 2, kMmHiMetric = 3, kMmLoEnglish = 4, kMmHiEnglish = 5, kMmTwips = 6,
              kMmIsotropic = 7, kMmAnisotropic = 8;

// What SaveDC keeps.
struct PlayState {
    PenDesc pen;
    BrushDesc brush;
    FontDesc font;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    UINT textAlign = 0;
    int mapMode = kMmText;
    double winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
    double vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
    double world[6] = {1, 0, 0, 1, 0, 0};  // m11, m12, m21, m22, dx, dy
    Pt position;
    RECT clip{0, 0, 0, 0};  // destination pixels, right/bottom exclusive
};

class Player {
  public:
    Player(const Metafile& metafile, HDC dc, double ax, double bx, double ay, double by, const RECT& clip);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void PlayWmf();
    void PlayEmf();

  private:
    // ---- mapping ----
    void UpdateTransform();
    Pt MapF(double x, double y) const;
    POINT Map(double x, double y) const;
    POINT Map(Pt p) const { return Map(p.x, p.y); }
    bool AxisAligned() const { return m_[1] == 0 && m_[2] == 0; }
    // Destination pixels per logical unit along x and y.
    double ScaleX() const;
    double ScaleY() const;
    // The box (l, t, r, b) mapped and put in order, for box shapes.
    RECT MapBox(double l, double t, double r, double b) const;
    void SetWindowOrg(double x, double y);
    void SetWindowExt(double x, double y);

    // ---- objects and state ----
    int AddWmfObject(const MetaObject& object);  // lowest free slot; -1 when full
    void SetObject(std::size_t index, const MetaObject& object);
    void SelectIndex(std::size_t index);
    void SelectStock(DWORD index);
    void DeleteIndex(std::size_t index);
    void SaveState();
    void RestoreState(int which);
    void IntersectClip(double l, double t, double r, double b);
    void ApplyClip();
    // Makes the device pen, brush, colours and modes match the state (and the mapping).
    void Realize();
    // Makes the device font match the state's font at the current scale.
    void RealizeFont();

    // ---- drawing (logical coordinates) ----
    void MoveTo(Pt p);
    void LineTo(Pt p);
    void Polyline(const std::vector<Pt>& points);
    void PolylineTo(const std::vector<Pt>& points);
    void Polygon(const std::vector<Pt>& points);
    void PolyPolygon(const std::vector<std::vector<Pt>>& polygons);
    void PolyPolyline(const std::vector<std::vector<Pt>>& lines);
    void PolyBezier(const std::vector<Pt>& points, bool fromPosition);
    void Rect(double l, double t, double r, double b);
    void RoundRect(double l, double t, double r, double b, double w, double h);
    void Ellipse(double l, double t, double r, double b);
    // kind: 0 arc, 1 pie, 2 chord, 3 arc from the current position (ArcTo)
    void ArcShape(int kind, double l, double t, double r, double b, Pt start, Pt end);
    void SetPixel(Pt p, COLORREF color);
    void Text(Pt p, const std::string& utf8, UINT options, const RECT* opaque);
    void PatBlt(double l, double t, double w, double h, DWORD rop);
    // Draws a DIB's source rectangle (pixels from its top-left corner) into
    // the logical rectangle.
    void DibBlt(Bytes header, Bytes bits, double x, double y, double w, double h, double sx, double sy, double sw,
                double sh, DWORD rop, bool sourceFromBottom);

    // ---- paths ----
    void BeginPath();
    void EndPath() { inPath_ = false; }
    void CloseFigure();
    void FillPath(bool stroke, bool fill);
    void AddFigure(const std::vector<Pt>& points, bool closed);

    // Fills the mapped polygons as one figure (bridged through their first
    // points, so the fill rule sees the holes), then outlines each.
    void DrawPolygons(const std::vector<std::vector<Pt>>& polygons, bool fill, bool stroke);
    // Draws a mapped polyline, cut to the guard rectangle.
    void DrawPolylineDevice(const std::vector<Pt>& points);
    // The destination's visible area widened by the pen's reach: nothing
    // handed to the device reaches further out than this.
    RECT Guard() const;
    std::vector<POINT> ClipPolygon(const std::vector<Pt>& points) const;
    // Whether a point, or a box's corners, map into the device's coordinates
    // without being clamped: such figures are drawn by the device's own
    // shapes, which clip and cost what is visible whatever their size; others
    // are drawn as polygons cut to the guard.
    bool MapsExactly(Pt p) const;
    bool BoxMapsExactly(double l, double t, double r, double b) const;

    void Dispatch(unsigned function, const std::uint8_t* params, std::size_t size);  // one WMF record
    void DispatchEmf(std::uint32_t type, const std::uint8_t* record, std::size_t size);

    const Metafile& mf_;
    HDC dc_;
    double ax_, bx_, ay_, by_;
    RECT bounds_;
    PlayState st_;
    std::vector<PlayState> saved_;
    std::map<std::size_t, MetaObject> objects_;  // by index; missing entries are free
    double m_[6] = {1, 0, 0, 1, 0, 0};           // a, b, c, d, e, f: X = a x + c y + e, Y = b x + d y + f

    // Device objects made from the state, and what the context held before.
    HPEN pen_ = nullptr;
    HBRUSH brush_ = nullptr;
    HFONT font_ = nullptr;
    HBITMAP patternBitmap_ = nullptr;
    HGDIOBJ oldPen_ = nullptr, oldBrush_ = nullptr, oldFont_ = nullptr;
    bool dirty_ = true;
    // What the device objects were made from.
    struct PenKey {
        DWORD style;
        int width;
        COLORREF color;
        bool operator==(const PenKey&) const = default;
    } penKey_{PS_SOLID, 0, 0};
    struct BrushKey {
        UINT style;
        COLORREF color;
        int hatch;
        const Image* pattern;
        bool operator==(const BrushKey&) const = default;
    } brushKey_{BS_SOLID, 0, 0, nullptr};
    std::shared_ptr<Image> brushPattern_;
    bool brushMade_ = false;
    FontDesc fontDesc_;
    int fontHeight_ = 0, fontWidth_ = 0;

    bool inPath_ = false;
    std::vector<std::vector<Pt>> figures_;  // mapped points
    std::vector<bool> closed_;
    bool figureOpen_ = false;

    // Enhanced metafiles: reference pixels per millimetre and the frame.
    double pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
};

}  // namespace plat::pictures
