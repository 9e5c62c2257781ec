// The open and save dialogs: the request's checks, handing the chosen path
// back in the caller's buffer, and the answers tests queue for the in-memory
// display.
//
// A dialog that cannot be shown answers cancel, so a program never hangs on a
// machine without a screen.
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

#include "plat/dialogs.h"

namespace plat {
namespace {

constexpr DWORD kShortLayout = 76;
constexpr DWORD kFullLayout = 88;

thread_local DWORD lastDialogError = 0;

struct HeadlessAnswers {
    std::mutex lock;
    std::deque<std::optional<std::string>> answers;  // nullopt: cancel
    std::vector<testing::FileDialogRequest> requests;
};

HeadlessAnswers& Answers() {
    // Never destroyed: a dialog may still be answered while the program exits.
    static auto* answers = new HeadlessAnswers;
    return *answers;
}

std::string FilterText(LPCSTR filter) {
    std::string text;
    if (filter == nullptr) return text;
    for (const char* p = filter; *p != '\0'; p += std::strlen(p) + 1) {
        if (!text.empty()) text += '|';
        text += p;
    }
    return text;
}

// Copies `path` into the request's buffer and sets the offsets of its name and extension.
BOOL Deliver(OPENFILENAMEA* request, const std::string& path) {
    if (request->lpstrFile == nullptr || path.size() + 1 > request->nMaxFile) {
        // Tell the caller how much room the answer needs, in the first two bytes, as callers expect.
        if (request->lpstrFile != nullptr && request->nMaxFile >= 2) {
            const auto needed = static_cast<WORD>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
            std::memcpy(request->lpstrFile, &needed, sizeof needed);
        }
        lastDialogError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::memcpy(request->lpstrFile, path.c_str(), path.size() + 1);
    const std::size_t slash = path.find_last_of('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    request->nFileOffset = static_cast<WORD>(std::min<std::size_t>(name, 0xFFFF));
    request->nFileExtension =
        dot == std::string::npos || dot < name ? 0 : static_cast<WORD>(std::min<std::size_t>(dot + 1, 0xFFFF));
    return TRUE;
}

BOOL RunFileDialog(OPENFILENAMEA* request, bool save) {
    lastDialogError = 0;
    if (request == nullptr || (request->lStructSize != kShortLayout && request->lStructSize != kFullLayout)) {
        lastDialogError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    std::optional<std::string> answer;
    {
        auto& headless = Answers();
        std::lock_guard<std::mutex> guard(headless.lock);
        headless.requests.push_back(
            {save, FilterText(request->lpstrFilter),
             request->lpstrFile != nullptr && request->nMaxFile > 0
                 ? std::string(request->lpstrFile, strnlen(request->lpstrFile, request->nMaxFile))
                 : std::string(),
             request->Flags, request->nMaxFile});
        if (!headless.answers.empty()) {
            answer = std::move(headless.answers.front());
            headless.answers.pop_front();
        }
    }
    if (!answer) return FALSE;
    return Deliver(request, *answer);
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* request) {
    return RunFileDialog(request, false);
}

BOOL GetSaveFileNameA(OPENFILENAMEA* request) {
    return RunFileDialog(request, true);
}

DWORD CommDlgExtendedError() {
    return lastDialogError;
}

}  // namespace plat

namespace plat::testing {

void QueueFileDialogAnswer(const std::string& path) {
    auto& headless = Answers();
    std::lock_guard<std::mutex> guard(headless.lock);
    headless.answers.emplace_back(path);
}

void QueueFileDialogCancel() {
    auto& headless = Answers();
    std::lock_guard<std::mutex> guard(headless.lock);
    headless.answers.emplace_back(std::nullopt);
}

void ResetFileDialogs() {
    auto& headless = Answers();
    std::lock_guard<std::mutex> guard(headless.lock);
    headless.answers.clear();
    headless.requests.clear();
}

std::vector<FileDialogRequest> FileDialogRequests() {
    auto& headless = Answers();
    std::lock_guard<std::mutex> guard(headless.lock);
    return headless.requests;
}

}  // namespace plat::testing
