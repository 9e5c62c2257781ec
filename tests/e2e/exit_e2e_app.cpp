// A program that ends soon after opening its window, run again and again on
// the real display: each run must end with status 0, promptly after it closed
// its window, whatever the display thread was doing at that moment (making
// the window, showing it, presenting its first picture).
//
//   exit_e2e_app            runs the child below 8 times and checks each run
//   exit_e2e_app child MS   opens a window, draws a circle, waits MS ms,
//                           closes the window (not for odd MS) and returns
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "tulo.h"

extern char** environ;

namespace {

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

int Child(int waitMs) {
    initwindow(640, 480, "exit e2e", 0, 0, false, false);
    circle(100, 100, 50);
    if (waitMs > 0) usleep(static_cast<useconds_t>(waitMs) * 1000);
    if (waitMs % 2 == 0) closegraph(WINDOW_ALL);
    // The moment the program is done with graphics, for the parent to time the exit.
    std::printf("%.3f\n", NowMs());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "child") == 0) return Child(std::atoi(argv[2]));

    const int waits[] = {0, 1, 5, 20, 50, 101, 150, 300};
    constexpr double kLimitMs = 1000;  // a display thread stuck in a driver's set-up takes 2 s
    bool ok = true;
    for (int ms : waits) {
        int out[2];
        if (pipe(out) != 0) return 2;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string wait = std::to_string(ms);
        char childArg[] = "child";
        char* childArgv[] = {argv[0], childArg, wait.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, childArgv, environ) != 0) return 2;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char line[64] = {};
        ssize_t got = 0, n;
        while (got < static_cast<ssize_t>(sizeof line) - 1 &&
               (n = read(out[0], line + got, sizeof line - 1 - got)) > 0) {
            got += n;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const double ended = NowMs();
        close(out[0]);
        const double done = std::atof(line);
        const double exitMs = done > 0 ? ended - done : -1;
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::printf("wait %3d ms, %s: %s, exit %.1f ms after the last graphics call\n", ms,
                    ms % 2 == 0 ? "closegraph" : "window left open",
                    clean ? "status 0" : (WIFSIGNALED(status) ? "killed by a signal" : "bad status"), exitMs);
        if (!clean || exitMs < 0 || exitMs > kLimitMs) ok = false;
    }
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
