// The open and save dialogs: the request's checks, handing the chosen path
// back in the caller's buffer, and where the answer comes from:
//  - an answer queued by a test, whatever the display;
//  - on the in-memory display nothing else: without a queued answer the
//    dialog answers cancel, so a program never hangs without a screen;
//  - with a screen, the desktop's chooser (zenity, else kdialog) when one is
//    installed, started directly with an argument vector (never through a
//    shell) and given the request's title, initial name and filter, with
//    overwrite confirmation for saving;
//  - otherwise our own small dialog (dialogs/own_dialog.h).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

#include "dialogs/file_dialogs_internal.h"
#include "dialogs/own_dialog.h"
#include "display/display.h"
#include "plat/dialogs.h"

extern char** environ;

namespace plat {
namespace {

using dialogs::ChooserResult;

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

// The request's filter as (description, patterns) pairs; patterns are split
// at ';' and offered in upper and lower case as well, since names on this
// system are case-sensitive and "*.BMP" is meant to find "x.bmp" too.
struct Filter {
    std::string description;
    std::vector<std::string> patterns;
};

// The pieces of `text` between `separator`s.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find(separator, from);
        if (end == std::string::npos) end = text.size();
        pieces.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return pieces;
}

std::vector<Filter> Filters(LPCSTR filter) {
    std::vector<Filter> out;
    if (filter == nullptr) return out;
    for (const char* p = filter; *p != '\0';) {
        Filter f;
        f.description = p;
        p += std::strlen(p) + 1;
        if (*p == '\0') break;
        const std::string list = p;
        p += std::strlen(p) + 1;
        for (std::string pattern : Split(list, ';')) {
            pattern.erase(0, pattern.find_first_not_of(' '));
            if (pattern.empty()) continue;
            std::string lower = pattern, upper = pattern;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (const std::string& v : {pattern, lower, upper}) {
                if (std::find(f.patterns.begin(), f.patterns.end(), v) == f.patterns.end()) f.patterns.push_back(v);
            }
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

// The full path of `program` found on PATH, or empty.
std::string FindProgram(const char* program) {
    const char* path = std::getenv("PATH");
    for (std::string candidate : Split(path && *path ? path : "/usr/bin:/bin", ':')) {
        if (candidate.empty()) continue;
        candidate += '/';
        candidate += program;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Runs `argv` (argv[0] a full path) with standard input and error on
// /dev/null and collects its standard output.
ChooserResult RunChooser(const std::vector<std::string>& argv, std::string& path) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return ChooserResult::Failed;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return ChooserResult::Failed;
    }
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return ChooserResult::Failed;
    }
    if (!WIFEXITED(status)) return ChooserResult::Failed;
    if (WEXITSTATUS(status) == 1) return ChooserResult::Cancelled;
    if (WEXITSTATUS(status) != 0) return ChooserResult::Failed;
    if (!output.empty() && output.back() == '\n') output.pop_back();
    if (output.empty() || output.find('\n') != std::string::npos) return ChooserResult::Failed;
    path = output;
    return ChooserResult::Chosen;
}

std::string InitialName(const OPENFILENAMEA* request) {
    if (request->lpstrFile == nullptr || request->nMaxFile == 0) return {};
    return std::string(request->lpstrFile, strnlen(request->lpstrFile, request->nMaxFile));
}

std::string Title(const OPENFILENAMEA* request, bool save) {
    if (request->lpstrTitle != nullptr && *request->lpstrTitle != '\0') return request->lpstrTitle;
    return save ? "Save As" : "Open";
}

}  // namespace

namespace dialogs {

ChooserResult DesktopChooser(const OPENFILENAMEA* request, bool save, std::string& path) {
    const std::vector<Filter> filters = Filters(request->lpstrFilter);
    const std::string initial = InitialName(request);
    const std::string title = Title(request, save);
    const std::string zenity = FindProgram("zenity");
    if (!zenity.empty()) {
        std::vector<std::string> argv{zenity, "--file-selection", "--title=" + title};
        if (save) {
            argv.push_back("--save");
            argv.push_back("--confirm-overwrite");
        }
        if (!initial.empty()) argv.push_back("--filename=" + initial);
        for (const Filter& f : filters)
            argv.push_back("--file-filter=" + f.description + " | " + Join(f.patterns, " "));
        return RunChooser(argv, path);
    }
    const std::string kdialog = FindProgram("kdialog");
    if (!kdialog.empty()) {
        std::vector<std::string> argv{kdialog, "--title", title, save ? "--getsavefilename" : "--getopenfilename"};
        // The start place is positional: keep a name starting with '-' from
        // being taken as an option.
        std::string start = initial.empty() ? "." : initial;
        if (start[0] == '-') start = "./" + start;
        argv.push_back(start);
        std::vector<std::string> lines;
        for (const Filter& f : filters) lines.push_back(Join(f.patterns, " ") + "|" + f.description);
        if (!lines.empty()) argv.push_back(Join(lines, "\n"));
        return RunChooser(argv, path);
    }
    return ChooserResult::Failed;
}

}  // namespace dialogs

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool FolderExists(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return true;
    struct stat st;
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The extension a filter's first pattern gives names ("*.png" gives
// ".png"), empty for patterns that name no single extension.
std::string FilterExtension(const Filter& f) {
    if (f.patterns.empty()) return {};
    const std::string& p = f.patterns.front();
    if (p.size() < 3 || p.compare(0, 2, "*.") != 0) return {};
    std::string ext = p.substr(1);
    if (ext.find_first_of("*?[") != std::string::npos) return {};
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Where the name part of `path` starts, and where its extension starts (the
// name's end when it has none; a leading dot is no extension).
std::size_t NameStart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::size_t ExtensionStart(const std::string& path) {
    const std::size_t name = NameStart(path);
    const std::size_t dot = path.find_last_of('.');
    return dot == std::string::npos || dot <= name ? path.size() : dot;
}

std::string WorkingFolder() {
    std::vector<char> buffer(4096);
    for (int tries = 0; tries < 4; ++tries) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        if (errno != ERANGE) break;
        buffer.resize(buffer.size() * 4);
    }
    return ".";
}

// Our own dialog: the name field (a suggested name with its stem selected),
// the folder names are relative to, the request's file types (choosing one
// changes the name's extension when saving), OK and Cancel. It asks again for
// a name the request's flags refuse, and confirms replacing a file when
// saving. Answers the path and the chosen type (1-based).
}  // namespace

namespace dialogs {

std::optional<std::string> OwnChooser(const OPENFILENAMEA* request, bool save, DWORD& filterIndex) {
    const std::vector<Filter> filters = Filters(request->lpstrFilter);
    dialogs::OwnDialog d;
    d.title = Title(request, save);
    d.owner = request->hwndOwner;
    d.folder = WorkingFolder();
    const std::string prompt = "File name:";
    d.prompt = prompt;
    for (const Filter& f : filters) d.items.push_back(f.description);
    if (!filters.empty()) {
        d.listLabel = save ? "Save as type:" : "Files of type:";
        d.selected = request->nFilterIndex > 0 && request->nFilterIndex <= filters.size()
                         ? static_cast<int>(request->nFilterIndex) - 1
                         : 0;
    }
    d.text = InitialName(request);
    if (d.text.empty() && save) {
        std::string ext =
            filters.empty() ? std::string() : FilterExtension(filters[static_cast<std::size_t>(d.selected)]);
        if (ext.empty() && request->lpstrDefExt != nullptr && *request->lpstrDefExt != '\0')
            ext = std::string(".") + request->lpstrDefExt;
        d.text = "untitled" + ext;
    }
    if (save) {
        d.onChoose = [filters](int item, dialogs::LineEdit& line) {
            const std::string ext = FilterExtension(filters[static_cast<std::size_t>(item)]);
            if (ext.empty()) return;
            const std::string& text = line.text();
            const std::size_t name = NameStart(text);
            if (name == text.size()) return;
            const std::string renamed = text.substr(0, ExtensionStart(text)) + ext;
            line = dialogs::LineEdit(renamed);
            line.Select(name, ExtensionStart(renamed));
        };
    }
    for (;;) {
        // The name without its extension starts selected: typing replaces it.
        d.selectFrom = NameStart(d.text);
        d.selectTo = ExtensionStart(d.text);
        if (d.selectFrom == d.selectTo) d.selectTo = d.text.size();
        const dialogs::OwnDialogAnswer a = dialogs::RunOwnDialog(d);
        if (!a.ok || a.text.empty()) return std::nullopt;
        d.text = a.text;
        if (a.selected >= 0) d.selected = a.selected;
        std::string path = a.text;
        // A name typed without an extension gets the request's default one.
        if (request->lpstrDefExt != nullptr && *request->lpstrDefExt != '\0' && ExtensionStart(path) == path.size() &&
            NameStart(path) < path.size()) {
            path += std::string(".") + request->lpstrDefExt;
        }
        if ((request->Flags & OFN_PATHMUSTEXIST) && !FolderExists(path)) {
            d.prompt = "No such folder. " + prompt;
            continue;
        }
        if (!save && (request->Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
            d.prompt = "No such file. " + prompt;
            continue;
        }
        if (save && (request->Flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
            dialogs::OwnDialog confirm;
            confirm.title = "Confirm " + d.title;
            confirm.prompt = path + " already exists.\nDo you want to replace it?";
            confirm.textField = false;
            confirm.buttons = {"Yes", "No"};
            confirm.owner = d.owner;
            if (!dialogs::RunOwnDialog(confirm).ok) {
                d.prompt = prompt;
                continue;
            }
        }
        if (!filters.empty()) filterIndex = static_cast<DWORD>(d.selected + 1);
        return path;
    }
}

}  // namespace dialogs

namespace {

BOOL RunFileDialog(OPENFILENAMEA* request, bool save) {
    lastDialogError = 0;
    if (request == nullptr || (request->lStructSize != kShortLayout && request->lStructSize != kFullLayout)) {
        lastDialogError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    std::optional<std::string> answer;
    bool queued = false;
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
            queued = true;
        }
    }
    if (!queued && !display::HeadlessChosen()) {
        std::string path;
        switch (dialogs::DesktopChooser(request, save, path)) {
            case ChooserResult::Chosen:
                answer = path;
                break;
            case ChooserResult::Cancelled:
                break;
            case ChooserResult::Failed: {
                DWORD filterIndex = request->nFilterIndex;
                answer = dialogs::OwnChooser(request, save, filterIndex);
                if (answer) request->nFilterIndex = filterIndex;
                break;
            }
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
