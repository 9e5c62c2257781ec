// Windows of the library: the window table and the current window, the
// current-window lookup and the error box, the once-only class registration,
// opening windows (initwindow, initgraph) and closing them (closegraph), and
// the start state that a new window gets before its id is returned.
//
// Everything here runs on the program's thread; the window itself is made and
// served by its window thread (winthread.cpp).
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

#include "automation_internal.h"
#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/windowing.h"
#include "wintulo_internal.h"

using namespace plat;

// None of these has a destructor: they stay valid while the program exits,
// for the threads that still look windows up.
constinit WindowTable TULO__WindowTable;
constinit std::atomic<int> TULO__WindowCount{0};
constinit std::atomic<int> TULO__CurrentWindow{WINDOW_NONE};
HINSTANCE TULO__hInstance = nullptr;
static_assert(std::is_trivially_destructible_v<WindowTable>);

namespace {

constexpr const char* kClassName = "TULOLibrary";
constexpr DWORD DLL_PROCESS_ATTACH = 1;
// Largest side of a window: message coordinates are 16-bit.
constexpr int kMaxSide = 32767;

std::mutex& TableLock() {
    static auto* lock = new std::mutex;  // never destroyed, like the table
    return *lock;
}

// ---- pins: which records each thread may still be using ------------------------------
//
// Every thread that looks a record up publishes it in a slot of its own and
// keeps it there while it looks up only that record or one other (a call on
// one window that calls a public function which finds another current window
// keeps both), until it calls TULO__Unpin, or ends. A retired record is freed
// only when no slot holds it. Publishing is a store, a full fence and a second
// look at where the record was found: if it is still there, any thread that
// retires it later sees the slot (the retiring side fences before it scans
// the slots). Looking up a record the thread has published already, the
// common case, needs neither.

constexpr int kPinsPerThread = 2;

struct PinSlot {
    std::atomic<WindowData*> record[kPinsPerThread] = {};
    std::atomic<bool> taken{false};
    PinSlot* next = nullptr;  // fixed before the slot is listed
};

// Slots are listed once and never freed; a slot is reused when its thread ends.
constinit std::atomic<PinSlot*> g_pinSlots{nullptr};
constinit thread_local PinSlot* tl_pin = nullptr;
// Which of the thread's two records it used last.
constinit thread_local int tl_lastPin = 0;

void ReleaseSlot(void* p) {
    auto* slot = static_cast<PinSlot*>(p);
    for (auto& record : slot->record) record.store(nullptr, std::memory_order_release);
    slot->taken.store(false, std::memory_order_release);
    tl_pin = nullptr;
}

pthread_key_t SlotKey() {
    // The key's destructor gives the slot back when its thread ends.
    static const pthread_key_t key = [] {
        pthread_key_t k{};
        pthread_key_create(&k, ReleaseSlot);
        return k;
    }();
    return key;
}

PinSlot* ThreadSlot() {
    if (tl_pin != nullptr) return tl_pin;
    PinSlot* slot = nullptr;
    while (slot == nullptr) {
        for (PinSlot* s = g_pinSlots.load(std::memory_order_acquire); s != nullptr && slot == nullptr; s = s->next) {
            bool expected = false;
            if (!s->taken.load(std::memory_order_relaxed) &&
                s->taken.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
                slot = s;
            }
        }
        if (slot != nullptr) break;
        slot = new (std::nothrow) PinSlot;
        if (slot == nullptr) {
            Sleep(1);  // no memory for a slot: wait for one to come free
            continue;
        }
        slot->taken.store(true, std::memory_order_relaxed);
        PinSlot* head = g_pinSlots.load(std::memory_order_relaxed);
        do {
            slot->next = head;
        } while (!g_pinSlots.compare_exchange_weak(head, slot, std::memory_order_release, std::memory_order_relaxed));
    }
    pthread_setspecific(SlotKey(), slot);
    tl_pin = slot;
    return slot;
}

// Pins `wd`, found where `find` looks, for the calling thread. Returns the
// record that stayed there while it was published (wd itself, or null when
// it was taken away meanwhile: ids and handles are never reused).
template <class Find>
WindowData* Pin(WindowData* wd, Find find) {
    if (wd == nullptr) return nullptr;
    PinSlot* slot = ThreadSlot();
    for (int i = 0; i < kPinsPerThread; ++i) {
        if (slot->record[i].load(std::memory_order_relaxed) == wd) {
            tl_lastPin = i;
            return wd;
        }
    }
    // The record used less recently makes room.
    const int i = 1 - tl_lastPin;
    tl_lastPin = i;
    while (wd != nullptr) {
        slot->record[i].store(wd, std::memory_order_release);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        WindowData* again = find();
        if (again == wd) break;
        wd = again;
    }
    if (wd == nullptr) slot->record[i].store(nullptr, std::memory_order_release);
    return wd;
}

// ---- retiring and freeing records -----------------------------------------------------

struct RetiredList {
    std::mutex lock;
    std::vector<WindowData*> records;
};

RetiredList& Retired() {
    static auto* list = new RetiredList;  // never destroyed
    return *list;
}

constinit std::atomic<int> g_liveRecords{0};

// Frees a record that no thread can reach any more: what its window thread
// could not free (pages it could not lock), its handles, the record.
void FreeRecord(WindowData* wd) {
    TULO__DestroyPages(wd);
    if (wd->mutex) CloseHandle(wd->mutex);
    if (wd->keyEvent) CloseHandle(wd->keyEvent);
    if (wd->readyEvent) CloseHandle(wd->readyEvent);
    delete wd;
    g_liveRecords.fetch_sub(1, std::memory_order_relaxed);
}

// Frees the retired records that no thread has pinned.
void Reclaim() {
    std::vector<WindowData*> unused;
    {
        RetiredList& retired = Retired();
        std::lock_guard<std::mutex> guard(retired.lock);
        if (retired.records.empty()) return;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        auto pinned = [](WindowData* wd) {
            for (PinSlot* s = g_pinSlots.load(std::memory_order_acquire); s != nullptr; s = s->next) {
                for (const auto& record : s->record) {
                    if (record.load(std::memory_order_acquire) == wd) return true;
                }
            }
            return false;
        };
        auto kept = std::stable_partition(retired.records.begin(), retired.records.end(), pinned);
        unused.assign(kept, retired.records.end());
        retired.records.erase(kept, retired.records.end());
    }
    for (WindowData* wd : unused) FreeRecord(wd);
}

// Makes a record; every allocation failure becomes null.
WindowData* NewRecord() {
    try {
        auto* wd = new WindowData;
        g_liveRecords.fetch_add(1, std::memory_order_relaxed);
        return wd;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool IsOpenWindow(int id) {
    return TULO__WindowTable.Record(id) != nullptr;
}

// The text naming why a window of width x height cannot be had.
void ShowSizeError(int width, int height, const char* why) {
    char text[320];
    std::snprintf(text, sizeof text, "Cannot open a window of %d x %d pixels: %s.", width, height, why);
    showerrorbox(text);
}

// The first window opened without a screen, outside tulo-run and without
// snapshots, would be seen by nobody, and a getch in it would wait for keys
// that cannot come: one line on standard error says so and names the ways out.
void SayIfUnseen() {
    static std::atomic<bool> said{false};
    if (said.load(std::memory_order_relaxed) || !NoScreenNamed()) return;
    const char* snapshots = std::getenv("TULO_SNAPSHOT");
    if (snapshots != nullptr && *snapshots != '\0') return;
    if (said.exchange(true)) return;
    std::fprintf(stderr,
                 "tulo: no screen (DISPLAY and WAYLAND_DISPLAY are not set): windows live in memory, unseen, and "
                 "getch waits for keys that cannot come; run the program with tulo-run, set TULO_SNAPSHOT=DIR "
                 "to save each window's picture, or set TULO_DISPLAY=terminal to draw in this terminal\n");
    std::fflush(stderr);
}

// Sides 0 (a window without client area) to 32767: message coordinates are 16-bit.
bool ValidSize(int width, int height) {
    return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide;
}

// Whether the window's four pages and its screen (five bitmaps of 4 bytes per
// pixel) take at most half of the memory the machine has available now (not
// its total, which would let a window push everything else out) and fit in
// what the process may still map. Otherwise `why` says what they would take.
bool MemoryFor(int width, int height, char* why, std::size_t size) {
    const std::uint64_t bytes = 5 * 4 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return true;  // nothing known: let the allocations decide
    constexpr std::uint64_t kMiB = 1 << 20;
    if (status.ullTotalPhys != 0 && bytes > status.ullAvailPhys / 2) {
        std::snprintf(why, size, "its pages would take %llu MiB, more than half of the %llu MiB of memory available",
                      static_cast<unsigned long long>((bytes + kMiB - 1) / kMiB),
                      static_cast<unsigned long long>(status.ullAvailPhys / kMiB));
        return false;
    }
    if (bytes > status.ullAvailVirtual) {
        std::snprintf(why, size, "its pages would take %llu MiB, more than the %llu MiB the process may still use",
                      static_cast<unsigned long long>((bytes + kMiB - 1) / kMiB),
                      static_cast<unsigned long long>(status.ullAvailVirtual / kMiB));
        return false;
    }
    return true;
}

struct ClientSize {
    int width;
    int height;
};

// Client size of an initgraph window by driver and mode. Driver 7 (the
// monochrome card of 720 x 348 pixels) has that size in every mode.
ClientSize InitgraphSize(int driver, int mode) {
    constexpr ClientSize none{0, 0};
    constexpr ClientSize s320x200{320, 200}, s640x200{640, 200}, s640x350{640, 350}, s640x480{640, 480},
        s640x400{640, 400}, s1024x768{1024, 768}, s720x350{720, 350}, s720x348{720, 348};
    const bool low = mode >= 0 && mode <= 3;
    switch (driver) {
        case 2:
            return low ? s320x200 : mode == 4 ? s640x200 : mode == 5 ? s640x480 : none;
        case 3:
        case 4:
            return mode == 0 ? s640x200 : mode == 1 ? s640x350 : none;
        case 5:
            return s640x350;
        case 6:
            return mode == 0 ? s640x480 : mode == 1 ? s1024x768 : none;
        case 7:
            return s720x348;
        case 8:
            return low ? s320x200 : mode == 4 ? s640x200 : mode == 5 ? s640x400 : none;
        case 9:
            return mode == 0 ? s640x200 : mode == 1 ? s640x350 : mode == 2 ? s640x480 : none;
        case 10:
            return s720x350;
        default:  // driver 1, and every driver outside 0..10
            return low ? s320x200 : mode == 4 ? s640x200 : none;
    }
}

}  // namespace

// ---- the window table ----------------------------------------------------------------

WindowTable::Entry* WindowTable::EntryOf(std::size_t id) const {
    // Block k holds the ids 16 (2^k - 1) to 16 (2^(k+1) - 1) - 1.
    const std::size_t q = id / 16 + 1;
    const int k = static_cast<int>(std::bit_width(q)) - 1;
    if (k >= kBlocks) return nullptr;
    Entry* block = blocks_[k].load(std::memory_order_acquire);
    if (block == nullptr) return nullptr;
    return &block[id - 16 * ((std::size_t{1} << k) - 1)];
}

std::size_t WindowTable::size() const {
    return static_cast<std::size_t>(TULO__WindowCount.load(std::memory_order_acquire));
}

HWND WindowTable::operator[](std::size_t id) const {
    if (id >= size()) return nullptr;
    return EntryOf(id)->hwnd.load(std::memory_order_acquire);
}

HWND WindowTable::at(std::size_t id) const {
    if (id >= size()) throw std::out_of_range("window id never given out");
    return (*this)[id];
}

WindowData* WindowTable::Record(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= size()) return nullptr;
    return EntryOf(static_cast<std::size_t>(id))->record.load(std::memory_order_acquire);
}

int WindowTable::Append(WindowData* wd) {
    std::lock_guard<std::mutex> guard(TableLock());
    const int id = TULO__WindowCount.load(std::memory_order_relaxed);
    if (id == INT32_MAX) return -1;
    Entry* entry = EntryOf(static_cast<std::size_t>(id));
    if (entry == nullptr) {
        const int k = static_cast<int>(std::bit_width(static_cast<std::size_t>(id) / 16 + 1)) - 1;
        if (k >= kBlocks) return -1;
        Entry* block = new (std::nothrow) Entry[std::size_t{16} << k];
        if (block == nullptr) return -1;
        blocks_[k].store(block, std::memory_order_release);
        entry = EntryOf(static_cast<std::size_t>(id));
    }
    entry->hwnd.store(wd->hWnd, std::memory_order_relaxed);
    entry->record.store(wd, std::memory_order_relaxed);
    TULO__WindowCount.store(id + 1, std::memory_order_release);
    return id;
}

WindowData* WindowTable::Take(int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= size()) return nullptr;
    Entry* entry = EntryOf(static_cast<std::size_t>(id));
    WindowData* wd = entry->record.exchange(nullptr, std::memory_order_acq_rel);
    if (wd != nullptr) entry->hwnd.store(nullptr, std::memory_order_release);
    return wd;
}

// ---- lookups and lifetimes -------------------------------------------------------------

// A call that needs the current window while there is none is a programming
// error of the caller: say so and end the program with a failure status.
namespace {

// The bare name of the function that a source location lies in: "void
// bar(int, int, int, int)" gives "bar", a lambda inside getch "getch".
std::string_view BareName(const char* function) {
    std::string_view name(function != nullptr ? function : "");
    name = name.substr(0, name.find('('));
    const std::size_t start = name.find_last_of(" :*&");
    if (start != std::string_view::npos) name.remove_prefix(start + 1);
    return name;
}

}  // namespace

void TULO__NoCurrentWindow(tulo::CallSite where) {
    const std::string_view name = BareName(where.function_name());
    char text[200];
    std::snprintf(text, sizeof text,
                  "%.*s%s was called when there was no current window; open a window first with initwindow() or "
                  "initgraph().",
                  static_cast<int>(name.size()), name.data(), name.empty() ? "A function" : "()");
    showerrorbox(text);
    std::exit(1);
}

WindowData* TULO__GetWindowDataPtr(HWND hWnd, tulo::CallSite where) {
    if (hWnd != nullptr) {
        auto find = [hWnd] { return reinterpret_cast<WindowData*>(GetWindowLongA(hWnd, GWL_USERDATA)); };
        return Pin(find(), find);
    }
    const int id = TULO__CurrentWindow.load(std::memory_order_acquire);
    auto find = [id] { return TULO__WindowTable.Record(id); };
    WindowData* wd = Pin(find(), find);
    if (wd == nullptr) TULO__NoCurrentWindow(where);
    return wd;
}

void TULO__Unpin(WindowData* wd) {
    if (tl_pin == nullptr) return;
    for (auto& record : tl_pin->record) {
        if (record.load(std::memory_order_relaxed) == wd) record.store(nullptr, std::memory_order_release);
    }
}

WindowData* TULO__PinnedRecord() {
    return tl_pin != nullptr ? tl_pin->record[tl_lastPin].load(std::memory_order_relaxed) : nullptr;
}

void TULO__ReleaseRecord(WindowData* wd) {
    if (wd->owners.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    try {
        RetiredList& retired = Retired();
        std::lock_guard<std::mutex> guard(retired.lock);
        retired.records.push_back(wd);
    } catch (const std::bad_alloc&) {
        return;  // no room to list it: the record is kept for the rest of the run
    }
    Reclaim();
}

int TULO__LiveRecords() {
    Reclaim();
    return g_liveRecords.load(std::memory_order_relaxed);
}

extern "C" TULO_API void showerrorbox(const char* message) {
    if (message != nullptr) {
        MessageBoxA(nullptr, message, "Error", MB_ICONERROR);
        return;
    }
    char* text = nullptr;
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, GetLastError(), LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    MessageBoxA(nullptr, length != 0 && text != nullptr ? text : "Unknown error.", "Error", MB_ICONERROR);
    if (text != nullptr) LocalFree(text);
}

namespace tulo {

int registerWindowClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = WndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = TULO__hInstance;
    wc.hIcon = nullptr;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kClassName;
    wc.hIconSm = nullptr;
    if (RegisterClassExA(&wc) == 0) {
        showerrorbox(nullptr);
        return 0;
    }
    return 1;
}

void unregisterWindowClass() {
    UnregisterClassA(kClassName, TULO__hInstance);
}

bool LibraryMain(HINSTANCE hInstance, DWORD reason, void* /*reserved*/) {
    // Runs once, whatever the outcome; a thread that comes while the first
    // call registers waits for it, so that no window is made before the class.
    static std::once_flag once;
    bool result = true;
    std::call_once(once, [&] {
        if (reason == DLL_PROCESS_ATTACH) {
            TULO__hInstance = hInstance;
            result = registerWindowClass() != 0;
        }
    });
    return result;
}

}  // namespace tulo

extern "C" TULO_API int initwindow(int width, int height, const char* title, int left, int top, bool doubleBuffer,
                                   bool closeBehaviour) {
    if (!tulo::LibraryMain(nullptr, DLL_PROCESS_ATTACH, nullptr)) return -1;
    // Sizes are checked before anything is allocated.
    if (!ValidSize(width, height)) {
        ShowSizeError(width, height, "each side must be 0 to 32767 pixels");
        return -1;
    }
    if (char why[160]; !MemoryFor(width, height, why, sizeof why)) {
        ShowSizeError(width, height, why);
        return -1;
    }
    Reclaim();  // records that threads let go of since the last close

    WindowData* wd = NewRecord();
    if (wd == nullptr) {
        ShowSizeError(width, height, "not enough memory");
        return -1;
    }
    wd->keyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    wd->readyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (wd->keyEvent == nullptr || wd->readyEvent == nullptr) {
        showerrorbox(nullptr);
        FreeRecord(wd);
        return -1;
    }
    wd->width = width;
    wd->height = height;
    wd->initLeft = left;
    wd->initTop = top;
    try {
        wd->title = title != nullptr ? title : "";  // no title: the caption-less window
        wd->captionless = wd->title.empty();
    } catch (const std::bad_alloc&) {
        ShowSizeError(width, height, "not enough memory");
        FreeRecord(wd);
        return -1;
    }
    // The window thread reads closeBehaviour when the close box is pressed, which
    // may happen as soon as the window is shown: both flags are in place before
    // the thread starts.
    wd->closeBehaviour = closeBehaviour;
    wd->doubleBuffer = doubleBuffer;

    HANDLE thread = CreateThread(nullptr, 0, TULO__ThreadInitWindow, wd, 0, &wd->threadId);
    if (thread == nullptr) {
        showerrorbox(nullptr);
        FreeRecord(wd);
        return -1;
    }
    HANDLE waits[2] = {thread, wd->readyEvent};
    DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (which != WAIT_OBJECT_0 + 1) {
        // The thread ended without making the window; it has shown the reason.
        // Having ended, it holds nothing of the record any more.
        CloseHandle(thread);
        FreeRecord(wd);
        return -1;
    }
    CloseHandle(thread);

    const int id = TULO__WindowTable.Append(wd);
    if (id < 0) {
        // No id left to give: the window is closed again at once.
        SendMessageA(wd->hWnd, WM_DESTROY, 0, 0);
        TULO__ReleaseRecord(wd);
        ShowSizeError(width, height, "no window id is left");
        return -1;
    }
    TULO__CurrentWindow.store(id, std::memory_order_release);
    tulo::automation::WindowOpened(id, wd);
    SayIfUnseen();

    // Start state: default settings, then a black active page drawn through the
    // public operations, which all work on the new (current) window.
    graphdefaults();
    setcolor(BLACK);
    line(0, 0, width - 1, height - 1);
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, width - 1, height - 1);
    setcolor(WHITE);
    setfillstyle(SOLID_FILL, WHITE);
    return id;
}

extern "C" TULO_API void initgraph(int* driver, int* mode, const char* /*path*/) {
    int d = driver != nullptr ? *driver : DETECT;
    int m = mode != nullptr ? *mode : 0;
    if (d == DETECT) {
        d = VGA;
        m = VGAHI;
        if (driver != nullptr) *driver = d;
        if (mode != nullptr) *mode = m;
    }
    const ClientSize size = InitgraphSize(d, m);
    initwindow(size.width, size.height, "Windows TULO", 0, 0, false, true);
    if (d < 0 || d > PC3270) {
        tulo::Frame frame;
        if (frame) frame.window()->errorCode = grInvalidDriver;
    }
}

extern "C" TULO_API void closegraph(int id) {
    if (id == WINDOW_CURRENT) {
        const int current = TULO__CurrentWindow.load(std::memory_order_acquire);
        if (current != WINDOW_NONE) closegraph(current);
        return;
    }
    if (id == WINDOW_ALL) {
        const int count = TULO__WindowCount.load(std::memory_order_acquire);
        for (int i = 0; i < count; ++i) closegraph(i);
        return;
    }
    tulo::automation::WindowClosing(id);  // its picture, when asked for
    // The entry is emptied first: from here on no lookup finds the window, and
    // of two threads closing it only one goes on.
    WindowData* wd = TULO__WindowTable.Take(id);
    if (wd == nullptr) return;
    // Returns once the window thread has freed the pages and posted its quit
    // message; the thread then lets go of the record and ends on its own.
    SendMessageA(wd->hWnd, WM_DESTROY, 0, 0);
    int current = id;
    TULO__CurrentWindow.compare_exchange_strong(current, WINDOW_NONE, std::memory_order_acq_rel);
    TULO__ReleaseRecord(wd);
}

extern "C" TULO_API int getcurrentwindow(void) {
    return TULO__CurrentWindow.load(std::memory_order_acquire);
}

extern "C" TULO_API void setcurrentwindow(int id) {
    if (IsOpenWindow(id)) TULO__CurrentWindow.store(id, std::memory_order_release);
}

extern "C" TULO_API void setwindowtitle(const char* title) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    if (title == nullptr) return;
    std::string text;
    try {
        text = title;
    } catch (const std::bad_alloc&) {
        return;  // the window keeps its title
    }
    {
        tulo::Frame frame(wd);
        if (!frame) return;
        wd->title.swap(text);  // the old title is freed outside the lock
    }
    SetWindowTextA(wd->hWnd, title);
}
