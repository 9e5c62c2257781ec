// Recording windows as animated GIFs. TULO_RECORD=OUT.gif (read once, as the
// library loads) records window 0 to OUT.gif and window N to OUT-N.gif: a
// frame for every paint that changed what the window shows, at the moment it
// was painted, so the animation keeps the program's own timing. A paint that
// changed nothing adds nothing; changes less than kMinDelayCs apart become
// one frame. Each frame holds only the rectangle that changed, drawn over the
// frames before it.
//
// Colours: the global colour table starts with the 16 standard colours, then
// a 6 x 8 x 5 cube. A frame whose colours are all in it uses it; any other
// frame of at most 256 colours brings a table of its own with exactly its
// colours; only a frame of more than 256 colours (a photograph drawn into the
// window) is reduced to the cube.
//
// The file is written as the program runs, beside its final place under a
// hidden name (.OUT.gif.XXXXXX): each frame goes out whole when it is shown,
// with a provisional duration that is corrected once the next change comes.
// When the window closes or the program ends the last frame gets its real
// duration, the trailer is added and the file is written to its place by the
// platform's safe writer. A program that
// dies leaves the hidden file one byte short of a complete GIF (tulo-run adds
// that byte).
//
// Threads: each window's thread records its own paints; the close and the
// program's end may come from any thread. One lock guards every recorder; it
// is taken after a window's lock, never before. The state is never freed.
#include <errno.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "plat/gdi.h"
#include "plat/kernel.h"
#include "record_internal.h"

using namespace plat;

namespace {

using Clock = std::chrono::steady_clock;
using tulo::record::kMaxBytes;
using tulo::record::kMaxFrames;
using tulo::record::kMinDelayCs;

constexpr int kProvisionalCs = 100;  // the newest frame's duration until the next change
constexpr std::uint32_t kStandard[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x8080FF, 0x80FF80, 0x80FFFF, 0xFF8080, 0xFF80FF, 0xFFFF00, 0xFFFFFF,
};

// The global colour table as 0x00RRGGBB, and the index of each of its colours.
struct Palette {
    std::uint32_t colors[256];
    std::unordered_map<std::uint32_t, int> index;
    Palette() {
        for (int i = 0; i < 16; ++i) colors[i] = kStandard[i];
        for (int i = 0; i < 240; ++i) colors[16 + i] = Cube(i / 40, i / 5 % 8, i % 5);
        for (int i = 255; i >= 0; --i) index[colors[i]] = i;
    }
    static std::uint32_t Cube(int r, int g, int b) {
        return std::uint32_t(r * 255 / 5) << 16 | std::uint32_t(g * 255 / 7) << 8 | std::uint32_t(b * 255 / 4);
    }
    // The nearest cube colour, for frames of too many colours.
    static int Nearest(std::uint32_t c) {
        const int r = ((c >> 16 & 0xFF) * 5 + 127) / 255, g = ((c >> 8 & 0xFF) * 7 + 127) / 255;
        const int b = ((c & 0xFF) * 4 + 127) / 255;
        return 16 + r * 40 + g * 5 + b;
    }
};

const Palette& GlobalPalette() {
    static const Palette* palette = new Palette;
    return *palette;
}

struct Recorder {
    int id = 0;
    int width = 0, height = 0;
    std::string target, temp;
    int fd = -1;
    GifFileType* gif = nullptr;
    long long offset = 0;      // the file's length
    long long frameStart = 0;  // where the newest frame begins
    RECT frameRect{};          // the newest frame's rectangle
    Clock::time_point started;
    long long frameCs = 0;  // when the newest frame is shown, in 1/100 s from the start
    int frames = 0;
    bool done = false;
    std::vector<std::uint32_t> shown;  // what the window shows
    std::vector<std::uint32_t> page;   // the page as read
    std::vector<GifByteType> indices;
};

struct State {
    std::mutex lock;
    std::string target;  // empty: no recording
    bool exitHandlerSet = false;
    bool ended = false;  // the program is ending: nothing more is recorded
    std::map<WindowData*, Recorder*> recorders;
};

State& S() {
    static State* state = new State;
    return *state;
}

int Output(GifFileType* gif, const GifByteType* data, int length) {
    auto* r = static_cast<Recorder*>(gif->UserData);
    for (int done = 0; done < length;) {
        const ssize_t n = write(r->fd, data + done, static_cast<std::size_t>(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done;
        done += static_cast<int>(n);
        r->offset += n;
    }
    return length;
}

void Warn(const Recorder& r, const char* what) {
    std::fprintf(stderr, "tulo: recording of window %d (%s): %s\n", r.id, r.target.c_str(), what);
}

void SetDelay(Recorder& r, long long cs) {
    const long long clamped = std::clamp<long long>(cs, kMinDelayCs, 65535);
    const unsigned char delay[2] = {static_cast<unsigned char>(clamped & 0xFF),
                                    static_cast<unsigned char>(clamped >> 8)};
    // The graphic control block opens the frame: 0x21 0xF9 4 flags delay(2) ...
    if (pwrite(r.fd, delay, 2, r.frameStart + 4) != 2) r.done = true;
}

// The frame's pixels as indices into the table of its own colours, in the
// order met; false when it has more than 256 colours. A small direct-mapped
// cache spares most lookups, since neighbours mostly share a colour.
bool IndexOwnColours(Recorder& r, const RECT& rect, std::vector<std::uint32_t>& own) {
    constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    std::uint32_t keys[1024];
    GifByteType values[1024];
    std::fill(std::begin(keys), std::end(keys), kEmpty);
    own.clear();
    std::uint32_t last = kEmpty;
    GifByteType lastIndex = 0;
    GifByteType* out = r.indices.data();
    for (int y = rect.top; y < rect.bottom; ++y) {
        const std::uint32_t* row = r.shown.data() + static_cast<std::size_t>(y) * r.width;
        for (int x = rect.left; x < rect.right; ++x) {
            const std::uint32_t c = row[x] & 0xFFFFFF;
            if (c == last) {
                *out++ = lastIndex;
                continue;
            }
            const std::uint32_t slot = (c * 2654435761u) >> 22;
            if (keys[slot] != c) {
                const auto it = std::find(own.begin(), own.end(), c);
                if (it == own.end()) {
                    if (own.size() == 256) return false;
                    own.push_back(c);
                }
                keys[slot] = c;
                values[slot] = static_cast<GifByteType>(std::find(own.begin(), own.end(), c) - own.begin());
            }
            last = c;
            lastIndex = values[slot];
            *out++ = lastIndex;
        }
    }
    return true;
}

// Writes the rectangle of `shown` as the newest frame.
bool WriteFrame(Recorder& r, const RECT& rect) {
    const Palette& palette = GlobalPalette();
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    r.indices.resize(static_cast<std::size_t>(w) * h);
    std::vector<std::uint32_t> own;
    ColorMapObject* local = nullptr;
    if (IndexOwnColours(r, rect, own)) {
        // The global table when it holds every colour; else a table of the frame's own.
        GifByteType toGlobal[256];
        bool global = true;
        for (std::size_t i = 0; i < own.size() && global; ++i) {
            const auto it = palette.index.find(own[i]);
            global = it != palette.index.end();
            if (global) toGlobal[i] = static_cast<GifByteType>(it->second);
        }
        if (global) {
            for (GifByteType& index : r.indices) index = toGlobal[index];
        } else {
            int size = 2;
            while (size < static_cast<int>(own.size())) size *= 2;
            local = GifMakeMapObject(size, nullptr);
            if (local == nullptr) return false;
            for (int i = 0; i < size; ++i) {
                const std::uint32_t c = i < static_cast<int>(own.size()) ? own[static_cast<std::size_t>(i)] : 0;
                local->Colors[i] = GifColorType{GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
            }
        }
    } else {
        // More than 256 colours: the nearest of the global table's.
        GifByteType* out = r.indices.data();
        for (int y = rect.top; y < rect.bottom; ++y) {
            const std::uint32_t* row = r.shown.data() + static_cast<std::size_t>(y) * r.width;
            for (int x = rect.left; x < rect.right; ++x) {
                const std::uint32_t c = row[x] & 0xFFFFFF;
                const auto it = palette.index.find(c);
                *out++ = static_cast<GifByteType>(it != palette.index.end() ? it->second : Palette::Nearest(c));
            }
        }
    }
    r.frameStart = r.offset;
    r.frameRect = rect;
    // Drawn over what was shown (disposal 1), provisional duration.
    const GifByteType control[4] = {1 << 2, kProvisionalCs & 0xFF, kProvisionalCs >> 8, 0};
    const bool ok = EGifPutExtension(r.gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
                    EGifPutImageDesc(r.gif, rect.left, rect.top, w, h, false, local) == GIF_OK &&
                    EGifPutLine(r.gif, r.indices.data(), w * h) == GIF_OK;
    if (local != nullptr) GifFreeMapObject(local);
    return ok;
}

// Ends the recording: the newest frame's duration, the trailer, the name.
void Finish(Recorder& r) {
    if (r.gif == nullptr) return;
    const long long nowCs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - r.started).count() / 10;
    if (r.frames > 0 && !r.done) SetDelay(r, nowCs - r.frameCs);
    int error = 0;
    const bool ok = EGifCloseFile(r.gif, &error) == GIF_OK && !r.done;
    r.gif = nullptr;
    r.done = true;
    // The working file becomes the recording through the one writer of files.
    const bool written =
        ok && WriteFileSafely(r.target.c_str(), [&](std::FILE* out) {
            char buffer[65536];
            for (off_t at = 0;;) {
                const ssize_t n = pread(r.fd, buffer, sizeof buffer, at);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return n == 0;
                if (std::fwrite(buffer, 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n))
                    return false;
                at += n;
            }
        });
    close(r.fd);
    r.fd = -1;
    unlink(r.temp.c_str());
    if (!written) Warn(r, "could not be written (not a regular file, or no room)");
}

void AtExit() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.ended = true;
    for (auto& [wd, r] : s.recorders) Finish(*r);
}

// The file for window id: the target itself for window 0, NAME-id.EXT beside it.
std::string TargetFor(const std::string& target, int id) {
    std::string path = target;
    if (id != 0) {
        const std::size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
        const std::size_t at =
            dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
        std::string suffix = "-";
        suffix += std::to_string(id);
        path.insert(at, suffix);
    }
    return path;
}

// A recorder for wd's window, its file begun; `done` when it could not be.
Recorder* Begin(State& s, WindowData* wd) {
    auto* r = new Recorder;
    s.recorders[wd] = r;
    // The window is being created: its id is the next one to be given out.
    r->id = TULO__WindowCount.load(std::memory_order_acquire);
    r->width = wd->width;
    r->height = wd->height;
    r->target = TargetFor(s.target, r->id);
    r->started = Clock::now();
    r->shown.assign(static_cast<std::size_t>(r->width) * r->height, 0);
    const std::size_t slash = r->target.find_last_of('/');
    r->temp = r->target.substr(0, slash + 1) + "." + r->target.substr(slash + 1) + ".XXXXXX";
    r->fd = mkostemp(r->temp.data(), O_CLOEXEC);
    if (r->fd < 0) {
        Warn(*r, std::strerror(errno));
        r->done = true;
        return r;
    }
    int error = 0;
    r->gif = EGifOpen(r, Output, &error);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    bool ok = r->gif != nullptr && map != nullptr;
    if (ok) {
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t c = GlobalPalette().colors[i];
            map->Colors[i] = GifColorType{GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
        }
        EGifSetGifVersion(r->gif, true);
        // Shown once through and then again, for as long as the viewer shows it.
        static const GifByteType kLoop[3] = {1, 0, 0};
        ok = EGifPutScreenDesc(r->gif, r->width, r->height, 8, 0, map) == GIF_OK &&
             EGifPutExtensionLeader(r->gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(r->gif, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(r->gif, 3, kLoop) == GIF_OK && EGifPutExtensionTrailer(r->gif) == GIF_OK;
    }
    if (map != nullptr) GifFreeMapObject(map);
    if (!ok) {
        Warn(*r, "could not be begun");
        if (r->gif != nullptr) EGifCloseFile(r->gif, &error);
        r->gif = nullptr;
        close(r->fd);
        unlink(r->temp.c_str());
        r->done = true;
    }
    if (!s.exitHandlerSet) s.exitHandlerSet = std::atexit(AtExit) == 0;
    return r;
}

// Reads the visible page into r.page. The window's lock is held.
bool ReadPage(Recorder& r, WindowData* wd) {
    HDC page = wd->pageDC[wd->visualPage];
    HBITMAP bitmap = page ? static_cast<HBITMAP>(GetCurrentObject(page, OBJ_BITMAP)) : nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = r.width;
    info.bmiHeader.biHeight = -r.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    r.page.resize(r.shown.size());
    return bitmap != nullptr &&
           GetDIBits(page, bitmap, 0, static_cast<UINT>(r.height), r.page.data(), &info, DIB_RGB_COLORS) == r.height;
}

// Reads the recording's target from the environment as the library loads;
// programs this one starts do not record over it.
struct StartUp {
    StartUp() {
        const char* value = std::getenv("TULO_RECORD");
        if (value == nullptr || *value == '\0') return;
        tulo::record::Start(value);
        unsetenv("TULO_RECORD");
    }
};
StartUp g_startUp;

}  // namespace

namespace tulo::record {

void Painted(WindowData* wd, const RECT& area) {
    State& s = S();
    if (s.target.empty()) return;  // set once, before any window exists
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.ended || wd->width <= 0 || wd->height <= 0) return;
    auto it = s.recorders.find(wd);
    Recorder& r = it != s.recorders.end() ? *it->second : *Begin(s, wd);
    if (r.done || !ReadPage(r, wd)) return;
    // What changed within the painted area, and the window as it is now.
    const int left = std::max(0, static_cast<int>(area.left)), top = std::max(0, static_cast<int>(area.top));
    const int right = std::min(r.width, static_cast<int>(area.right));
    const int bottom = std::min(r.height, static_cast<int>(area.bottom));
    RECT changed{r.width, r.height, 0, 0};
    for (int y = top; y < bottom && left < right; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * r.width;
        const std::uint32_t* now = r.page.data() + row;
        std::uint32_t* was = r.shown.data() + row;
        if (std::memcmp(now + left, was + left, sizeof(std::uint32_t) * static_cast<std::size_t>(right - left)) == 0) {
            continue;
        }
        int first = left, last = right - 1;
        while (now[first] == was[first]) ++first;
        while (now[last] == was[last]) --last;
        std::memcpy(was + first, now + first, sizeof(std::uint32_t) * static_cast<std::size_t>(last + 1 - first));
        changed.left = std::min<LONG>(changed.left, first);
        changed.right = std::max<LONG>(changed.right, last + 1);
        changed.top = std::min<LONG>(changed.top, y);
        changed.bottom = y + 1;
    }
    if (r.frames == 0) changed = RECT{0, 0, r.width, r.height};  // the first frame is the whole window
    if (changed.right <= changed.left) return;                   // nothing new: the frame shown goes on

    const long long nowCs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - r.started).count() / 10;
    const bool merge = r.frames > 0 && nowCs - r.frameCs < kMinDelayCs;
    if (!merge && (r.frames >= kMaxFrames || r.offset >= kMaxBytes)) {
        Warn(r, "reached its limit of 10000 frames or 64 MiB; recording stopped there");
        Finish(r);
        return;
    }
    if (merge) {
        // Too soon after the newest frame: that frame is written again with this change in it.
        changed = RECT{std::min(changed.left, r.frameRect.left), std::min(changed.top, r.frameRect.top),
                       std::max(changed.right, r.frameRect.right), std::max(changed.bottom, r.frameRect.bottom)};
        if (ftruncate(r.fd, r.frameStart) != 0 || lseek(r.fd, r.frameStart, SEEK_SET) != r.frameStart) {
            r.done = true;
            return;
        }
        r.offset = r.frameStart;
        --r.frames;
    } else if (r.frames > 0) {
        SetDelay(r, nowCs - r.frameCs);
        r.frameCs = nowCs;
    }
    if (!WriteFrame(r, changed)) {
        Warn(r, "could not be written");
        r.done = true;
        return;
    }
    ++r.frames;
}

void Start(const char* target) {
    std::string path = target;
    // Relative to where the program started: it may change folders later.
    if (!path.empty() && path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + path;
    }
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.target = path;
}

void Closed(WindowData* wd) {
    State& s = S();
    if (s.target.empty()) return;
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.recorders.find(wd);
    if (it == s.recorders.end()) return;
    Finish(*it->second);
    delete it->second;
    s.recorders.erase(it);
}

}  // namespace tulo::record
