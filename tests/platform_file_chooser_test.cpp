// The desktop's chooser as the file dialogs start it: found on PATH, given its
// arguments directly (a name full of shell syntax stays a name), the filter in
// both letter cases, overwrite confirmation when saving, and its answers.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dialogs/file_dialogs_internal.h"

using namespace plat;

namespace {

// Each test gets a fresh directory that is the whole of PATH, so only the scripts installed there
// can be found as choosers; TearDown puts the old PATH back.
class ChooserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "/chooser-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, which is why the pattern string's own buffer is
        // passed and then kept as the directory.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        setenv("PATH", dir_.c_str(), 1);
    }
    void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

    // A stand-in chooser named `name` that records its arguments, prints
    // `answer` and exits with `status`.
    void Install(const std::string& name, const std::string& answer, int status) {
        const std::string path = dir_ + "/" + name;
        std::ofstream script(path);
        // The script writes each argument it receives on its own line into the args file, then
        // prints the answer and exits with the given status.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir_ << "/args'\n"
               << "printf '%s\\n' '" << answer << "'\nexit " << status << "\n";
        script.close();
        // The script must be executable to be found and run through PATH.
        chmod(path.c_str(), 0755);
    }
    std::string Args() {
        std::ifstream in(dir_ + "/args");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    OPENFILENAMEA Request(char* buffer) {
        OPENFILENAMEA r{};
        r.lStructSize = 76;
        r.lpstrFilter = "Bitmap files (*.bmp)\0*.BMP\0";
        r.lpstrFile = buffer;
        r.nMaxFile = 261;
        return r;
    }
    std::string dir_, oldPath_;
};

TEST_F(ChooserTest, ZenityGetsAnArgumentVectorAndItsAnswerIsThePath) {
    Install("zenity", "/home/u/picture.bmp", 0);
    // The initial name holds shell command syntax; it must reach the chooser unchanged as one
    // argument.
    char buffer[261] = "$(touch hacked); name";
    OPENFILENAMEA r = Request(buffer);
    std::string path;
    EXPECT_EQ(dialogs::DesktopChooser(&r, true, path), dialogs::ChooserResult::Chosen);
    EXPECT_EQ(path, "/home/u/picture.bmp");
    // The filter's pattern is given in both letter cases, and saving adds --save and
    // --confirm-overwrite.
    EXPECT_EQ(Args(),
              "--file-selection\n--title=Save As\n--save\n--confirm-overwrite\n"
              "--filename=$(touch hacked); name\n--file-filter=Bitmap files (*.bmp) | *.BMP *.bmp\n");
    struct stat st;
    // No file named hacked exists, either in the chooser's directory or in the working directory.
    EXPECT_NE(stat((dir_ + "/hacked").c_str(), &st), 0) << "no shell ran the name";
    EXPECT_NE(stat("hacked", &st), 0);
}

TEST_F(ChooserTest, CancelFailureAndTheOtherChooser) {
    char buffer[261] = "";
    OPENFILENAMEA r = Request(buffer);
    std::string path;
    // With nothing installed on PATH, the result is Failed.
    EXPECT_EQ(dialogs::DesktopChooser(&r, false, path), dialogs::ChooserResult::Failed) << "none installed";
    Install("kdialog", "/tmp/open.bmp", 0);
    EXPECT_EQ(dialogs::DesktopChooser(&r, false, path), dialogs::ChooserResult::Chosen);
    // With an empty buffer, kdialog starts in "." and gets its filter as pattern, then a bar, then
    // description.
    EXPECT_EQ(Args(), "--title\nOpen\n--getopenfilename\n.\n*.BMP *.bmp|Bitmap files (*.bmp)\n");
    // Once zenity is installed it is used in place of kdialog: its exit status of 1 gives
    // Cancelled.
    Install("zenity", "", 1);
    EXPECT_EQ(dialogs::DesktopChooser(&r, false, path), dialogs::ChooserResult::Cancelled);
    // An exit status other than 0 or 1 counts as Failed.
    Install("zenity", "", 5);
    EXPECT_EQ(dialogs::DesktopChooser(&r, false, path), dialogs::ChooserResult::Failed) << "could not ask";
}

}  // namespace
