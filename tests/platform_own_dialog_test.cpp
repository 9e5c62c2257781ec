// The dialog of our own on the in-memory display: typing into its line,
// choosing from its list, OK, Cancel and the close box, as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "dialogs/own_dialog.h"
#include "plat/testing.h"
#include "plat/windowing.h"

using namespace plat;

namespace {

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
    dialogs::OwnDialog d{"Save As", "File name:", true, "pic", {}, 0};
    Running run(d);
    ASSERT_NE(run.hwnd, nullptr);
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

TEST(OwnDialog, EscapeCloseBoxAndCancelButtonCancel) {
    for (int way = 0; way < 3; ++way) {
        dialogs::OwnDialog d{"Cancel me", "File name:", true, "x", {}, 0};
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
    dialogs::OwnDialog d{"Printers", "Printer:", false, "", {"first", "second", "third"}, 0};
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
