// File dialogs on the in-memory display: queued answers, the caller's buffer
// and the offsets of the name and extension, refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "plat/dialogs.h"

using namespace plat;

namespace {

// Each test starts and ends with the queued answers and the request log emptied, so answers queued
// by one test are never seen by another.
struct DialogTest : ::testing::Test {
    void SetUp() override { plat::testing::ResetFileDialogs(); }
    void TearDown() override { plat::testing::ResetFileDialogs(); }

    // The filter is pairs of description and pattern, each ended by a NUL, with an extra NUL
    // closing the list.
    OPENFILENAMEA Request(char* buffer, DWORD size) {
        OPENFILENAMEA request{};
        request.lStructSize = 76;
        request.lpstrFilter = "Bitmap files (*.bmp)\0*.BMP\0\0";
        request.lpstrFile = buffer;
        request.nMaxFile = size;
        request.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
        return request;
    }
};

// Three answers are queued for four calls: the fourth call finds the queue empty.
TEST_F(DialogTest, QueuedAnswersComeBackInOrderWithNameAndExtensionOffsets) {
    plat::testing::QueueFileDialogAnswer("/tmp/pics/cat.bmp");
    plat::testing::QueueFileDialogAnswer("noext");
    plat::testing::QueueFileDialogCancel();
    char buffer[261] = {};
    OPENFILENAMEA request = Request(buffer, sizeof buffer);

    ASSERT_TRUE(GetSaveFileNameA(&request));
    EXPECT_STREQ(buffer, "/tmp/pics/cat.bmp");
    // For "/tmp/pics/cat.bmp", the name "cat" starts after the 10 characters of "/tmp/pics/", and
    // the extension "bmp" starts at index 14, just past the dot at 13.
    EXPECT_EQ(request.nFileOffset, 10);
    EXPECT_EQ(request.nFileExtension, 14);

    ASSERT_TRUE(GetOpenFileNameA(&request));
    EXPECT_STREQ(buffer, "noext");
    // A name with no slash and no dot gives 0 for both offsets.
    EXPECT_EQ(request.nFileOffset, 0);
    EXPECT_EQ(request.nFileExtension, 0);

    // A cancel returns FALSE but leaves the extended error at 0, which is how a cancel differs
    // from a failure.
    EXPECT_FALSE(GetOpenFileNameA(&request));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_FALSE(GetOpenFileNameA(&request)) << "nothing queued answers cancel";

    auto seen = plat::testing::FileDialogRequests();
    // The call that found nothing queued is logged as well, so four requests are seen.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].save);
    EXPECT_FALSE(seen[1].save);
    EXPECT_EQ(seen[0].filter, "Bitmap files (*.bmp)|*.BMP");
    EXPECT_EQ(seen[0].flags, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
    // The second call's initial name is the path the first answer left in the shared buffer.
    EXPECT_EQ(seen[1].initial, "/tmp/pics/cat.bmp") << "the buffer's content is the initial name";
}

TEST_F(DialogTest, RefusesWrongSizesAndTooSmallBuffers) {
    char buffer[8] = {};
    OPENFILENAMEA request = Request(buffer, sizeof buffer);
    // A structure size of 60 is refused before any answer is taken.
    request.lStructSize = 60;
    plat::testing::QueueFileDialogAnswer("a.bmp");
    EXPECT_FALSE(GetOpenFileNameA(&request));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    EXPECT_FALSE(GetOpenFileNameA(nullptr));

    request.lStructSize = 88;
    plat::testing::QueueFileDialogAnswer("longer-than-eight.bmp");
    // The refusals above left "a.bmp" queued, so it answers this call, and the longer answer waits
    // for the next one.
    EXPECT_TRUE(GetOpenFileNameA(&request)) << "the refusals took no queued answer";
    // Comparing 6 bytes also checks the terminating NUL.
    EXPECT_TRUE(std::memcmp(buffer, "a.bmp", 6) == 0);
    EXPECT_FALSE(GetOpenFileNameA(&request));
    // "longer-than-eight.bmp" cannot fit in the 8-byte buffer, so the call fails with
    // FNERR_BUFFERTOOSMALL.
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

}  // namespace
