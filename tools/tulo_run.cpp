// tulo-run: runs a TULO program without a screen, feeds it keys and clicks
// each time it waits for input, keeps the final picture of every window, and
// reports how the program ended, how long it took and what it printed.
//
//   tulo-run [OPTIONS] PROGRAM [ARGS...] [OPTIONS] [-- ARGS...]
//
// The program is started directly from an argument vector (never through a
// shell), in a process group of its own, with standard input from /dev/null
// (or --stdin FILE) and its output captured. It talks to the library in the
// program through the environment (tulo_automation.h): TULO_HEADLESS=1,
// TULO_EVENTS with the script, TULO_SNAPSHOT with a private directory for
// the pictures, and TULO_RUN_FD, a socket on which the library says which
// events it played and when the program waits for input after the last one,
// and on which tulo-run asks for the pictures before it stops a program that
// ran out of time.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "grade.h"
#include "tulo_automation.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The exit statuses of tulo-run itself, beside the program's own.
constexpr int kUsage = 2;
constexpr int kTimedOut = 124;
constexpr int kStillWaiting = 125;
constexpr int kCannotRun = 126;
constexpr int kNotFound = 127;
// Output kept per stream; beyond it the rest is counted, not kept.
constexpr std::size_t kOutputLimit = 1 << 20;

const char* const kUsageText =
    "usage: tulo-run [OPTIONS] PROGRAM [ARGS...] [OPTIONS] [-- ARGS...]\n"
    "Runs a TULO program without a screen, gives it one event each time it waits for input,\n"
    "saves the final picture of every window and reports how it ended.\n"
    "  --keys \"KEYS\"      keys pressed one per wait, e.g. \"a b Up F1 Return\" (names: tulo_automation.h)\n"
    "  --click X,Y        a left click at the window's point (X, Y) at a wait; may be repeated\n"
    "  --events \"SCRIPT\"  any events: keys, click:X,Y, rclick:X,Y, dblclick:X,Y, move:X,Y,\n"
    "                     drag:X1,Y1,X2,Y2, text:WORD, wait:MS\n"
    "                     (--keys, --click and --events are played in the order given)\n"
    "  --shot FILE.png    the picture of window 0 (window N: FILE-N.png); default PROGRAM.png here\n"
    "  --timeout S        stop the program after S seconds (default 30)\n"
    "  --stdin FILE       the program's standard input (default: empty)\n"
    "Options after PROGRAM belong to tulo-run; arguments after -- all go to the program.\n"
    "Exit status: the program's own; 128+N when signal N ended it; 124 timed out; 125 still waiting\n"
    "for input after the last event; 126 could not be started; 127 not found; 2 wrong usage.\n";

struct Options {
    std::string program;
    std::vector<std::string> args;
    std::string script;
    std::string shot;
    std::string stdinPath = "/dev/null";
    double timeout = 30;
};

[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "tulo-run: %s\n%s", message.c_str(), kUsageText);
    std::exit(kUsage);
}

std::string MakeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base && *base ? base : "/tmp") + "/tulo-run-XXXXXX";
    if (mkdtemp(name.data()) != nullptr) return name;
    name = "/tmp/tulo-run-XXXXXX";
    return mkdtemp(name.data()) != nullptr ? name : std::string();
}

bool EndsWithPng(const std::string& s) {
    return s.size() > 4 && strcasecmp(s.c_str() + s.size() - 4, ".png") == 0;
}

void AddEvents(Options& o, const std::string& events) {
    if (!o.script.empty()) o.script += ' ';
    o.script += events;
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    bool programSeen = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            for (++i; i < argc; ++i) {
                if (!programSeen) {
                    o.program = argv[i];
                    programSeen = true;
                } else {
                    o.args.push_back(argv[i]);
                }
            }
            break;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsageText, stdout);
            std::fputs(grade::kUsageText, stdout);
            std::exit(0);
        }
        std::string name = arg, value;
        bool hasValue = false;
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            name = arg.substr(0, arg.find('='));
            value = arg.substr(arg.find('=') + 1);
            hasValue = true;
        }
        const bool known = name == "--keys" || name == "--click" || name == "--events" || name == "--shot" ||
                           name == "--timeout" || name == "--stdin";
        if (!known) {
            if (arg.rfind("--", 0) == 0 && !programSeen) UsageError("unknown option " + arg);
            if (!programSeen) {
                o.program = arg;
                programSeen = true;
            } else {
                o.args.push_back(arg);
            }
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= argc) UsageError(name + " needs a value");
            value = argv[++i];
        }
        if (name == "--keys") {
            // Each word is a key: "key:" keeps a word such as "click:1,2" from being read as a click.
            std::string words;
            const char* p = value.c_str();
            while (*p) {
                while (*p && std::strchr(" \t\n", *p)) ++p;
                const char* start = p;
                while (*p && !std::strchr(" \t\n", *p)) ++p;
                if (p > start) words += (words.empty() ? "key:" : " key:") + std::string(start, p);
            }
            AddEvents(o, words);
        } else if (name == "--click") {
            AddEvents(o, "click:" + value);
        } else if (name == "--events") {
            AddEvents(o, value);
        } else if (name == "--shot") {
            if (!EndsWithPng(value)) UsageError("--shot needs a file name ending in .png");
            o.shot = value;
        } else if (name == "--timeout") {
            char* end = nullptr;
            o.timeout = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !(o.timeout > 0) || o.timeout > 86400) {
                UsageError("--timeout needs a number of seconds");
            }
        } else if (name == "--stdin") {
            o.stdinPath = value;
        }
    }
    if (!programSeen) UsageError("no program given");
    char error[256];
    if (tulo_check_events(o.script.c_str(), error, sizeof error) != 0) UsageError(std::string("events: ") + error);
    return o;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The picture name for window id: FILE.png for window 0, FILE-<id>.png for the others.
std::string ShotName(const std::string& shot, int id) {
    if (id == 0) return shot;
    return shot.substr(0, shot.size() - 4) + "-" + std::to_string(id) + shot.substr(shot.size() - 4);
}

// A descriptor above the standard three, closed on exec.
int HighDescriptor(int fd) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return high;
}

struct Stream {
    explicit Stream(int fd) : fd(fd) {}
    int fd;
    std::string kept;
    std::size_t total = 0;
};

void ReadInto(Stream& s) {
    char buffer[65536];
    const ssize_t n = read(s.fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        close(s.fd);
        s.fd = -1;
        return;
    }
    s.total += static_cast<std::size_t>(n);
    if (s.kept.size() < kOutputLimit) {
        s.kept.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), kOutputLimit - s.kept.size()));
    }
}

std::string SignalName(int sig) {
    const char* name = sigabbrev_np(sig);
    return name ? std::string("SIG") + name : std::to_string(sig);
}

// Width and height from a PNG file's header, or 0 x 0.
std::pair<unsigned, unsigned> PngSize(const std::string& path) {
    unsigned char h[24] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(h), sizeof h);
    if (!in || std::memcmp(h + 12, "IHDR", 4) != 0) return {0, 0};
    auto be = [&](int at) {
        return (unsigned{h[at]} << 24) | (unsigned{h[at + 1]} << 16) | (unsigned{h[at + 2]} << 8) | h[at + 3];
    };
    return {be(16), be(20)};
}

bool MoveFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    const bool ok = in.good() || in.eof();
    std::remove(from.c_str());
    return ok && out.good();
}

void PrintOutput(const char* title, const Stream& s) {
    std::printf("--- %s (%zu bytes%s)\n", title, s.total, s.total > s.kept.size() ? ", the first 1 MiB shown" : "");
    std::fwrite(s.kept.data(), 1, s.kept.size(), stdout);
    if (!s.kept.empty() && s.kept.back() != '\n') std::printf("\n");
}

int CountEvents(const std::string& script) {
    int n = 0;
    bool inWord = false;
    for (char c : script) {
        const bool space = std::strchr(" \t\n\r\f\v", c) != nullptr;
        if (!space && !inWord) ++n;
        inWord = !space;
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    argc = grade::TakeOptions(argc, argv);
    const Options o = ParseOptions(argc, argv);
    const std::string shot = o.shot.empty() ? BaseName(o.program) + ".png" : o.shot;

    const std::string pictures = MakeTempDir();
    if (pictures.empty()) {
        std::fprintf(stderr, "tulo-run: cannot make a temporary directory: %s\n", std::strerror(errno));
        return kCannotRun;
    }

    int outPipe[2], errPipe[2], channel[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, channel) != 0) {
        std::fprintf(stderr, "tulo-run: %s\n", std::strerror(errno));
        return kCannotRun;
    }
    for (int* p : {outPipe, errPipe, channel}) {
        p[0] = HighDescriptor(p[0]);
        p[1] = HighDescriptor(p[1]);
    }
    constexpr int kReportFd = 3;

    // The environment: the caller's, with the library's settings replaced by ours.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const bool ours = entry.rfind("TULO_HEADLESS=", 0) == 0 || entry.rfind("TULO_SNAPSHOT=", 0) == 0 ||
                          entry.rfind("TULO_EVENTS=", 0) == 0 || entry.rfind("TULO_RUN_FD=", 0) == 0;
        if (!ours) env.push_back(entry);
    }
    env.push_back("TULO_HEADLESS=1");
    env.push_back("TULO_SNAPSHOT=" + pictures);
    env.push_back("TULO_EVENTS=" + o.script);
    env.push_back("TULO_RUN_FD=" + std::to_string(kReportFd));
    grade::AddEnvironment(env, pictures);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> args{o.program};
    args.insert(args.end(), o.args.begin(), o.args.end());
    std::vector<char*> argvp;
    for (std::string& a : args) argvp.push_back(a.data());
    argvp.push_back(nullptr);

    const int in = open(o.stdinPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        std::fprintf(stderr, "tulo-run: cannot read %s: %s\n", o.stdinPath.c_str(), std::strerror(errno));
        return kCannotRun;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_adddup2(&actions, channel[1], kReportFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that a stop reaches whatever the program started too.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);

    const auto started = Clock::now();
    pid_t pid = 0;
    const int spawnError = posix_spawnp(&pid, o.program.c_str(), &actions, &attributes, argvp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(in);
    close(outPipe[1]);
    close(errPipe[1]);
    close(channel[1]);
    if (spawnError != 0) {
        rmdir(pictures.c_str());
        std::fprintf(stderr, "tulo-run: cannot run %s: %s\n", o.program.c_str(), std::strerror(spawnError));
        struct stat st;
        if (spawnError == ENOENT && o.program.find('/') == std::string::npos && stat(o.program.c_str(), &st) == 0) {
            std::fprintf(stderr, "tulo-run: (a program in this directory is named ./%s)\n", o.program.c_str());
        }
        return spawnError == ENOENT ? kNotFound : kCannotRun;
    }

    Stream out(outPipe[0]), err(errPipe[0]), report(channel[0]);
    const auto deadline = started + std::chrono::milliseconds(static_cast<long long>(o.timeout * 1000));
    enum class End { Exited, Waiting, TimedOut } end = End::Exited;
    int status = 0;
    bool reaped = false;
    bool stopped = false;
    Clock::time_point snapshotAsked{};
    auto stop = [&] {
        stopped = true;
        kill(-pid, SIGKILL);
    };
    while (!reaped) {
        pollfd fds[3];
        nfds_t n = 0;
        for (Stream* s : {&out, &err, &report}) {
            if (s->fd >= 0) fds[n++] = pollfd{s->fd, POLLIN, 0};
        }
        poll(fds, n, 20);
        for (Stream* s : {&out, &err, &report}) {
            for (nfds_t i = 0; i < n; ++i) {
                if (s->fd >= 0 && fds[i].fd == s->fd && fds[i].revents != 0) ReadInto(*s);
            }
        }
        if (end == End::Exited && report.kept.find("waiting\n") != std::string::npos) {
            end = End::Waiting;
            stop();
        }
        if (end == End::Exited && Clock::now() >= deadline) {
            // Out of time: the library saves the pictures as they are now, then the program stops.
            end = End::TimedOut;
            snapshotAsked = Clock::now();
            if (send(channel[0], "snapshot\n", 9, MSG_NOSIGNAL) != 9) stop();
        }
        if (end == End::TimedOut && !stopped &&
            (report.kept.find("saved\n") != std::string::npos || report.fd < 0 ||
             Clock::now() - snapshotAsked > std::chrono::seconds(3))) {
            stop();
        }
        reaped = waitpid(pid, &status, WNOHANG) == pid;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // What is still in the pipes; something the program started may hold them open, so not for long.
    const auto drainUntil = Clock::now() + std::chrono::seconds(1);
    while ((out.fd >= 0 || err.fd >= 0 || report.fd >= 0) && Clock::now() < drainUntil) {
        pollfd fds[3];
        nfds_t n = 0;
        for (Stream* s : {&out, &err, &report}) {
            if (s->fd >= 0) fds[n++] = pollfd{s->fd, POLLIN, 0};
        }
        poll(fds, n, 50);
        for (Stream* s : {&out, &err, &report}) {
            for (nfds_t i = 0; i < n; ++i) {
                if (s->fd >= 0 && fds[i].fd == s->fd && fds[i].revents != 0) ReadInto(*s);
            }
        }
    }
    kill(-pid, SIGKILL);  // anything the program left behind in its group

    // The pictures: <program>-<id>.png in the private directory, by window id.
    std::map<int, std::string> found;
    if (DIR* dir = opendir(pictures.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            const std::size_t dash = name.find_last_of('-');
            if (dash == std::string::npos || !EndsWithPng(name)) continue;
            const std::string digits = name.substr(dash + 1, name.size() - dash - 5);
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
            found[std::atoi(digits.c_str())] = pictures + "/" + name;
        }
        closedir(dir);
    }
    std::vector<std::string> saved;
    std::string picture0;
    for (const auto& [id, path] : found) {
        const std::string target = ShotName(shot, id);
        const auto [w, h] = PngSize(path);
        if (MoveFile(path, target)) {
            if (id == 0) picture0 = target;
            saved.push_back(target + " (window " + std::to_string(id) + ", " + std::to_string(w) + " x " +
                            std::to_string(h) + ")");
        } else {
            saved.push_back("window " + std::to_string(id) + ": could not be saved to " + target + ": " +
                            std::strerror(errno));
        }
        std::remove(path.c_str());
    }
    if (DIR* dir = opendir(pictures.c_str())) {  // anything else the library left there
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                std::remove((pictures + "/" + entry->d_name).c_str());
            }
        }
        closedir(dir);
    }
    rmdir(pictures.c_str());

    int result;
    std::string how;
    if (end == End::Waiting) {
        how = "still waiting for input after the last event; stopped";
        result = kStillWaiting;
    } else if (end == End::TimedOut) {
        char limit[64];
        std::snprintf(limit, sizeof limit, "%g", o.timeout);
        how = std::string("timed out after ") + limit + " s; stopped";
        result = kTimedOut;
    } else if (WIFEXITED(status)) {
        result = WEXITSTATUS(status);
        how = "exited with status " + std::to_string(result);
    } else {
        const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
        result = 128 + sig;
        how = "ended by signal " + std::to_string(sig) + " (" + SignalName(sig) + ")";
    }
    int fed = 0;
    for (std::size_t at = 0; (at = report.kept.find("event ", at)) != std::string::npos; at += 6) {
        if (at == 0 || report.kept[at - 1] == '\n') ++fed;
    }

    const char* ended = end == End::Waiting    ? "waiting"
                        : end == End::TimedOut ? "timeout"
                        : WIFEXITED(status)    ? "exited"
                                               : "signal";
    result =
        grade::Finish({o.program, ended, result, seconds, fed, CountEvents(o.script), picture0, out.total, err.total});

    std::printf("tulo-run: %s\n", o.program.c_str());
    std::printf("  status:  %s\n", how.c_str());
    std::printf("  time:    %.2f s\n", seconds);
    std::printf("  events:  %d of %d fed\n", fed, CountEvents(o.script));
    if (saved.empty()) std::printf("  picture: none (no window was open when it ended or waited)\n");
    for (const std::string& line : saved) std::printf("  picture: %s\n", line.c_str());
    grade::PrintReport();
    PrintOutput("standard output", out);
    PrintOutput("standard error", err);
    std::fflush(stdout);
    return result;
}
