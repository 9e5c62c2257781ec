// Entry point of every unit test: runs the tests on the headless display, so
// that no test ever opens a real window, whatever the machine has.
#include <gtest/gtest.h>

#include "plat/testing.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps a few bytes of its configuration parse unreachable for the
// rest of the process; that is not a leak of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv) {
    plat::testing::UseHeadlessDisplay();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    return RUN_ALL_TESTS();
}
