// The dialog of our own on the in-memory display: editing its line, moving
// the focus, choosing from its list, its buttons and the close box, as a user
// would; and the file chooser built on it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "dialogs/file_dialogs_internal.h"
#include "dialogs/own_dialog.h"
#include "plat/testing.h"
#include "plat/windowing.h"
#include "support/temp_dir.h"

using namespace plat;

namespace {

dialogs::OwnDialog Dialog(const char* title, const char* prompt, bool textField, const char* text,
                          std::vector<std::string> items) {
    dialogs::OwnDialog d;
    d.title = title;
    d.prompt = prompt;
    d.textField = textField;
    d.text = text;
    d.items = std::move(items);
    return d;
}

// Runs the dialog on a thread of its own and waits until its window is up.
struct Running {
    std::future<dialogs::OwnDialogAnswer> answer;
    HWND hwnd = nullptr;

    explicit Running(const dialogs::OwnDialog& d) {
        answer = std::async(std::launch::async, [d] { return dialogs::RunOwnDialog(d); });
        for (int i = 0; i < 500 && hwnd == nullptr; ++i) {
            for (HWND w : plat::testing::ListWindows())
                if (plat::testing::WindowTitle(w) == d.title) hwnd = w;
            if (hwnd == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    dialogs::OwnDialogAnswer Get() {
        EXPECT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return answer.get();
    }
};

TEST(OwnDialog, TypedPathIsAnsweredOnEnterAndShownWhileTyping) {
    dialogs::OwnDialog d = Dialog("Save As", "File name:", true, "pic", {});
    Running run(d);
    ASSERT_NE(run.hwnd, nullptr);
    plat::testing::FeedKeyPress(run.hwnd, VK_END);  // the suggestion starts selected: keep it
    plat::testing::FeedText(run.hwnd, "ture.bmp");
    plat::testing::FeedKeyPress(run.hwnd, VK_BACK);
    plat::testing::FeedText(run.hwnd, "p");
    ASSERT_TRUE(plat::testing::Sync(run.hwnd));
    // The field is drawn: some dark ink inside the white line.
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::testing::ReadScreen(run.hwnd, px, w, h));
    int ink = 0;
    for (int y = 36; y < 56 && y < h; ++y)
        for (int x = 14; x < w - 14; ++x) ink += px[static_cast<std::size_t>(y) * w + x] == 0 ? 1 : 0;
    EXPECT_GT(ink, 20);
    plat::testing::FeedKeyPress(run.hwnd, VK_RETURN);
    const auto a = run.Get();
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.text, "picture.bmp");
}

// Steps written as text: characters are typed, {Key} presses a key
// (S- with Shift, C- with Control).
void Play(dialogs::LineEdit& line, const std::string& steps) {
    static const std::pair<const char*, UINT> kKeys[] = {{"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Home", VK_HOME},
                                                         {"End", VK_END},   {"Del", VK_DELETE},  {"Back", VK_BACK},
                                                         {"A", 'A'}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] != '{') {
            line.Type(std::string(1, steps[i]));
            continue;
        }
        std::string name = steps.substr(i + 1, steps.find('}', i) - i - 1);
        i = steps.find('}', i);
        bool shift = false, ctrl = false;
        if (name.rfind("S-", 0) == 0) shift = true, name.erase(0, 2);
        if (name.rfind("C-", 0) == 0) ctrl = true, name.erase(0, 2);
        UINT vk = 0;
        for (const auto& [n, k] : kKeys) vk = name == n ? k : vk;
        ASSERT_NE(vk, 0u) << name;
        line.Key(vk, shift, ctrl);
    }
}

TEST(LineEdit, CaretKeysSelectionAndTypingEditAsDesktopFieldsDo) {
    struct Case {
        const char* text;
        std::size_t from, to;  // the selection it starts with
        const char* steps;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", 6, 6, "{Home}X", "Xabcdef"},
        {"abcdef", 6, 6, "{Left}{Left}{Del}", "abcdf"},
        {"abcdef", 6, 6, "{Left}{Back}{Back}Z", "abcZf"},
        {"abcdef", 6, 6, "{Home}{Right}{Right}-{End}.", "ab-cdef."},
        {"abcdef", 6, 6, "{C-A}x", "x"},
        {"abcdef", 6, 6, "{S-Left}{S-Left}{Del}", "abcd"},
        {"abcdef", 3, 3, "{S-Home}{Back}", "def"},
        {"print.pdf", 0, 5, "housedoc", "housedoc.pdf"},  // a suggested stem is replaced by typing
        {"print.pdf", 0, 5, "{Right}-2", "print-2.pdf"},  // Right keeps it, the caret at its end
        {"print.pdf", 0, 5, "{Left}x", "xprint.pdf"},     // Left goes to its start
        {"abc", 0, 3, "{Del}{Del}{Back}", ""},            // nothing left to remove is no fault
        {"abc", 3, 3, "{Del}{Home}{Back}\t\x7f", "abc"},  // control characters are not typed
    };
    for (const Case& c : cases) {
        dialogs::LineEdit line(c.text);
        line.Select(c.from, c.to);
        Play(line, c.steps);
        EXPECT_EQ(line.text(), c.expected) << c.text << " " << c.steps;
        EXPECT_LE(line.caret(), line.text().size());
    }
}

TEST(OwnDialog, KeysEditTheLineAndTabMovesTheFocusToTheButtons) {
    // Home, End, Left, Delete and Ctrl+A in the window, then Tab to Cancel.
    dialogs::OwnDialog d = Dialog("Edit me", "File name:", true, "abcdef", {});
    d.selectFrom = d.selectTo = 6;
    for (bool cancel : {false, true}) {
        Running run(d);
        ASSERT_NE(run.hwnd, nullptr);
        plat::testing::FeedKeyPress(run.hwnd, VK_HOME);
        plat::testing::FeedText(run.hwnd, "X");
        plat::testing::FeedKeyPress(run.hwnd, VK_END);
        plat::testing::FeedKeyPress(run.hwnd, VK_LEFT);
        plat::testing::FeedKeyPress(run.hwnd, VK_DELETE);
        plat::testing::FeedText(run.hwnd, "Y");
        if (cancel) {
            plat::testing::FeedKeyPress(run.hwnd, VK_TAB);  // OK
            plat::testing::FeedKeyPress(run.hwnd, VK_TAB);  // Cancel
            plat::testing::FeedKeyPress(run.hwnd, VK_RETURN);
        } else {
            plat::testing::FeedKeyPress(run.hwnd, VK_TAB);
            plat::testing::FeedKeyDown(run.hwnd, VK_LSHIFT);
            plat::testing::FeedKeyPress(run.hwnd, VK_TAB);  // back to the line
            plat::testing::FeedKeyUp(run.hwnd, VK_LSHIFT);
            plat::testing::FeedText(run.hwnd, "Z");
            plat::testing::FeedKeyPress(run.hwnd, VK_RETURN);
        }
        const auto a = run.Get();
        EXPECT_EQ(a.ok, !cancel);
        EXPECT_EQ(a.button, cancel ? 1 : 0);
        EXPECT_EQ(a.text, cancel ? "XabcdeY" : "XabcdeYZ");
    }
    dialogs::OwnDialog all = Dialog("Replace me", "File name:", true, "abcdef", {});
    all.selectFrom = all.selectTo = 0;
    Running run(all);
    ASSERT_NE(run.hwnd, nullptr);
    plat::testing::FeedKeyDown(run.hwnd, VK_LCONTROL);
    plat::testing::FeedKeyPress(run.hwnd, 'A');
    plat::testing::FeedKeyUp(run.hwnd, VK_LCONTROL);
    plat::testing::FeedText(run.hwnd, "new");
    plat::testing::FeedKeyPress(run.hwnd, VK_RETURN);
    EXPECT_EQ(run.Get().text, "new");
}

// The window titled `title` that is not `except`, waiting for it to open.
HWND WaitForWindow(const std::string& title, HWND except = nullptr) {
    for (int i = 0; i < 500; ++i) {
        for (HWND w : plat::testing::ListWindows())
            if (w != except && IsWindow(w) && plat::testing::WindowTitle(w) == title) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

TEST(OwnChooser, SuggestsANameFollowsTheTypeAndConfirmsReplacing) {
    test_support::TempDir dir;
    std::FILE* f = std::fopen((dir / "pic.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    char buffer[261] = {};
    OPENFILENAMEA request{};
    request.lStructSize = 76;
    request.lpstrFilter = "Bitmap files (*.bmp)\0*.BMP\0PNG files (*.png)\0*.png\0";
    request.lpstrFile = buffer;
    request.nMaxFile = sizeof buffer;
    request.lpstrTitle = "Save Pic";
    request.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    DWORD filterIndex = 0;
    auto answer = std::async(std::launch::async, [&] { return dialogs::OwnChooser(&request, true, filterIndex); });

    HWND first = WaitForWindow("Save Pic");
    ASSERT_NE(first, nullptr);
    // "untitled.bmp" is suggested with "untitled" selected: typing replaces it.
    plat::testing::FeedText(first, (dir / "pic").c_str());
    plat::testing::FeedKeyPress(first, VK_TAB);   // to the types
    plat::testing::FeedKeyPress(first, VK_DOWN);  // PNG: the name follows
    plat::testing::FeedKeyPress(first, VK_RETURN);
    HWND confirm = WaitForWindow("Confirm Save Pic");
    ASSERT_NE(confirm, nullptr) << "pic.png exists: replacing it is asked";
    plat::testing::FeedKeyPress(confirm, VK_ESCAPE);  // No: back to the name
    HWND second = WaitForWindow("Save Pic", first);
    ASSERT_NE(second, nullptr);
    plat::testing::FeedKeyPress(second, VK_RETURN);
    HWND again = WaitForWindow("Confirm Save Pic", confirm);
    ASSERT_NE(again, nullptr);
    plat::testing::FeedKeyPress(again, VK_RETURN);  // Yes
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answer.get(), dir / "pic.png");
    EXPECT_EQ(filterIndex, 2u);
}

TEST(OwnDialog, EscapeCloseBoxAndCancelButtonCancel) {
    for (int way = 0; way < 3; ++way) {
        dialogs::OwnDialog d = Dialog("Cancel me", "File name:", true, "x", {});
        Running run(d);
        ASSERT_NE(run.hwnd, nullptr);
        if (way == 0) plat::testing::FeedKeyPress(run.hwnd, VK_ESCAPE);
        if (way == 1) plat::testing::SendCloseRequest(run.hwnd);
        if (way == 2) {
            // The Cancel button sits at the bottom right of the client area.
            const SIZE client = plat::testing::ClientSize(run.hwnd);
            plat::testing::FeedMouse(run.hwnd, WM_LBUTTONDOWN, client.cx - 40, client.cy - 20);
        }
        EXPECT_FALSE(run.Get().ok) << "way " << way;
    }
}

TEST(OwnDialog, ListChoiceMovesWithArrowsAndClicks) {
    dialogs::OwnDialog d = Dialog("Printers", "Printer:", false, "", {"first", "second", "third"});
    Running run(d);
    ASSERT_NE(run.hwnd, nullptr);
    plat::testing::FeedKeyPress(run.hwnd, VK_DOWN);
    plat::testing::FeedKeyPress(run.hwnd, VK_DOWN);
    plat::testing::FeedKeyPress(run.hwnd, VK_DOWN);  // stays on the last
    plat::testing::FeedText(run.hwnd, "ignored without a line");
    plat::testing::FeedKeyPress(run.hwnd, VK_RETURN);
    auto a = run.Get();
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.selected, 2);
    EXPECT_EQ(a.text, "");
}

}  // namespace
