// Shared by the windowing tests: a window served by a kernel thread of its
// own, whose procedure records what it receives.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "plat/testing.h"
#include "plat/windowing.h"

namespace window_support {

using namespace plat;

// One message as the procedure received it, with the id of the thread that ran the procedure.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD thread;
    RECT paint;  // rcPaint for WM_PAINT
};

// What a test window's procedure does with a message before the default
// handling; return true when handled.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;

// One record per window, reached through GWL_USERDATA.
struct Record {
    // Guards `received`, since the procedure appends on the window's thread while a test reads
    // from its own.
    std::mutex lock;
    std::vector<Received> received;
    Handler handler;

    // Copies the matching messages under the lock, so the caller gets a snapshot that later
    // messages cannot change.
    std::vector<Received> Messages(UINT message) {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<Received> out;
        for (auto& r : received) {
            if (r.message == message) out.push_back(r);
        }
        return out;
    }
};

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The record is attached after CreateWindowExA returns, so messages sent during creation find
    // null here and go straight to default handling unrecorded.
    auto* record = reinterpret_cast<Record*>(GetWindowLongA(hwnd, GWL_USERDATA));
    if (!record) return DefWindowProcA(hwnd, message, wParam, lParam);
    Received r{message, wParam, lParam, GetCurrentThreadId(), {}};
    LRESULT result = 0;
    // The handler runs first and may claim the message, setting the result to return.
    bool handled = record->handler && record->handler(hwnd, message, wParam, lParam, result);
    // An unclaimed WM_PAINT is validated through BeginPaint and EndPaint, otherwise it would keep
    // coming; rcPaint is kept for the record.
    if (message == WM_PAINT && !handled) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        r.paint = ps.rcPaint;
        EndPaint(hwnd, &ps);
        handled = true;
    }
    {
        // The message is appended only after the handler returns, so any message the handler sends
        // is recorded before this one.
        std::lock_guard<std::mutex> guard(record->lock);
        record->received.push_back(r);
    }
    return handled ? result : DefWindowProcA(hwnd, message, wParam, lParam);
}

inline const char* TestClass() {
    // A function-local static registers the class once, on first call, even when several threads
    // reach it together.
    static const char* name = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "PlatformTestWindow";
        RegisterClassExA(&wc);
        return "PlatformTestWindow";
    }();
    return name;
}

// A visible window created and pumped by a thread of its own; the thread
// leaves its loop on WM_QUIT (posted by Quit or by the procedure).
class WindowThread {
  public:
    explicit WindowThread(const char* title = "test", int clientWidth = 64, int clientHeight = 48,
                          DWORD style = WS_CAPTION | WS_SYSMENU)
        : title_(title), width_(clientWidth), height_(clientHeight), style_(style) {
        ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, Main, this, 0, &threadId_);
        HANDLE both[] = {ready_, thread_};
        // Waiting on the thread as well ends the wait at once if window creation fails and Main
        // returns 1; only the ready event counts as success.
        EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0);
    }
    ~WindowThread() {
        // The thread is stopped and joined before its handles close, so Main never runs on a
        // destroyed object.
        Quit();
        Join();
        CloseHandle(thread_);
        CloseHandle(ready_);
    }
    void Quit() { PostThreadMessageA(threadId_, WM_QUIT, 0, 0); }
    bool Join() { return WaitForSingleObject(thread_, 10000) == WAIT_OBJECT_0; }

    HWND hwnd = nullptr;
    Record record;
    DWORD threadId() const { return threadId_; }
    HANDLE thread() const { return thread_; }

  private:
    static DWORD Main(LPVOID p) {
        auto* self = static_cast<WindowThread*>(p);
        const int frame = GetSystemMetrics(SM_CXDLGFRAME);
        // The outer size is the client size plus the dialog frame on both sides, plus the caption
        // height only when WS_CAPTION is fully set: 64 x 48 with a frame of 3 and a caption of 23
        // gives 70 x 77.
        const int caption = (self->style_ & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
        self->hwnd = CreateWindowExA(0, TestClass(), self->title_, self->style_, 10, 20, self->width_ + 2 * frame,
                                     self->height_ + 2 * frame + caption, nullptr, nullptr, nullptr, nullptr);
        if (!self->hwnd) return 1;
        // Attaching the record only now means creation messages go unrecorded, as RecordingProc
        // expects.
        SetWindowLongA(self->hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&self->record));
        ShowWindow(self->hwnd, SW_SHOWNORMAL);
        UpdateWindow(self->hwnd);
        // Ready is signalled after showing and updating, so the first paint is done before the
        // constructor returns.
        SetEvent(self->ready_);
        MSG msg;
        // GetMessageA returns 0 for WM_QUIT and -1 on error, and the loop ends on both.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return 0;
    }

    const char* title_;
    int width_;
    int height_;
    DWORD style_;
    HANDLE ready_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
};

}  // namespace window_support
