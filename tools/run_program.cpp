// One run of one program (run_program.h): start it directly from an argument
// vector (never through a shell) in a process group of its own, with standard
// input from /dev/null (or a file) and its output captured; play the event
// script to it through the library's channel; stop it when it runs out of
// time or waits for input that no event will give; keep the pictures of its
// windows.
//
// The program talks to the library in it through the environment
// (tulo_automation.h): TULO_HEADLESS=1, TULO_SNAPSHOT with a private
// directory for the pictures, TULO_EVENTS with the script and TULO_RUN_FD, a
// socket on which the library says which events it played and when the
// program waits for input after the last one, and on which we ask for the
// pictures before we stop a program that ran out of time.
#include "run_program.h"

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

#include "tulo_automation.h"

extern char** environ;

namespace tulo_run {
namespace {

using Clock = std::chrono::steady_clock;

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

// A descriptor above the standard three, closed on exec.
int HighDescriptor(int fd) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return high;
}

struct Stream {
    explicit Stream(int fd) : fd(fd) {}
    int fd;
    Output data;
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
    s.data.total += static_cast<std::size_t>(n);
    if (s.data.kept.size() < kOutputLimit) {
        s.data.kept.append(buffer,
                           std::min<std::size_t>(static_cast<std::size_t>(n), kOutputLimit - s.data.kept.size()));
    }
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

std::string JoinScript(const std::vector<ScriptPart>& script) {
    std::string all;
    for (const ScriptPart& part : script) {
        if (!all.empty()) all += ' ';
        all += part.text;
    }
    return all;
}

std::uint64_t CountEvents(const std::string& script) {
    std::uint64_t n = 0;
    bool inWord = false;
    for (char c : script) {
        const bool space = std::strchr(" \t\n\r\f\v", c) != nullptr;
        if (!space && !inWord) ++n;
        inWord = !space;
    }
    return n;
}

RunResult NotStarted(RunResult::End end, int status, std::string message) {
    RunResult r;
    r.end = end;
    r.status = status;
    r.message = std::move(message);
    return r;
}

}  // namespace

std::string ShotName(const std::string& shot, int id) {
    if (id == 0) return shot;
    return shot.substr(0, shot.size() - 4) + "-" + std::to_string(id) + shot.substr(shot.size() - 4);
}

bool CheckScript(const std::vector<ScriptPart>& script, std::uint64_t& events, std::string& error) {
    const std::string all = JoinScript(script);
    char message[256];
    if (tulo_check_events(all.c_str(), message, sizeof message) != 0) {
        error = message;
        return false;
    }
    events = CountEvents(all);
    return true;
}

RunResult RunProgram(const RunOptions& o) {
    std::uint64_t total = 0;
    std::string scriptError;
    if (!CheckScript(o.script, total, scriptError)) {
        return NotStarted(RunResult::End::ScriptError, kUsage, "events: " + scriptError);
    }
    const std::string pictures = MakeTempDir();
    if (pictures.empty()) {
        return NotStarted(RunResult::End::CannotRun, kCannotRun,
                          std::string("cannot make a temporary directory: ") + std::strerror(errno));
    }

    int outPipe[2], errPipe[2], channel[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, channel) != 0) {
        rmdir(pictures.c_str());
        return NotStarted(RunResult::End::CannotRun, kCannotRun, std::strerror(errno));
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
    env.insert(env.end(), o.environment.begin(), o.environment.end());
    env.push_back("TULO_HEADLESS=1");
    env.push_back("TULO_SNAPSHOT=" + pictures);
    env.push_back("TULO_EVENTS=" + JoinScript(o.script));
    env.push_back("TULO_RUN_FD=" + std::to_string(kReportFd));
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
        const std::string message = "cannot read " + o.stdinPath + ": " + std::strerror(errno);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], channel[0], channel[1]}) close(fd);
        rmdir(pictures.c_str());
        return NotStarted(RunResult::End::CannotRun, kCannotRun, message);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_adddup2(&actions, channel[1], kReportFd);
    if (!o.workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, o.workingDirectory.c_str());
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
        for (int fd : {outPipe[0], errPipe[0], channel[0]}) close(fd);
        rmdir(pictures.c_str());
        std::string message = "cannot run " + o.program + ": " + std::strerror(spawnError);
        struct stat st;
        if (spawnError == ENOENT && o.program.find('/') == std::string::npos && stat(o.program.c_str(), &st) == 0) {
            message += "\n(a program in this directory is named ./" + o.program + ")";
        }
        return spawnError == ENOENT ? NotStarted(RunResult::End::NotFound, kNotFound, message)
                                    : NotStarted(RunResult::End::CannotRun, kCannotRun, message);
    }

    RunResult r;
    r.eventsTotal = total;
    Stream out(outPipe[0]), err(errPipe[0]), report(channel[0]);
    const auto deadline = started + std::chrono::milliseconds(static_cast<long long>(o.timeoutSeconds * 1000));
    r.end = RunResult::End::Exited;
    int status = 0;
    bool reaped = false;
    bool stopped = false;
    Clock::time_point snapshotAsked{};
    auto stop = [&] {
        stopped = true;
        kill(-pid, SIGKILL);
    };
    auto pump = [&](int timeoutMs) {
        pollfd fds[3];
        nfds_t n = 0;
        for (Stream* s : {&out, &err, &report}) {
            if (s->fd >= 0) fds[n++] = pollfd{s->fd, POLLIN, 0};
        }
        poll(fds, n, timeoutMs);
        for (Stream* s : {&out, &err, &report}) {
            for (nfds_t i = 0; i < n; ++i) {
                if (s->fd >= 0 && fds[i].fd == s->fd && fds[i].revents != 0) ReadInto(*s);
            }
        }
    };
    while (!reaped) {
        pump(20);
        if (r.end == RunResult::End::Exited && report.data.kept.find("waiting\n") != std::string::npos) {
            r.end = RunResult::End::Waiting;
            stop();
        }
        if (r.end == RunResult::End::Exited && Clock::now() >= deadline) {
            // Out of time: the library saves the pictures as they are now, then the program stops.
            r.end = RunResult::End::TimedOut;
            snapshotAsked = Clock::now();
            if (send(channel[0], "snapshot\n", 9, MSG_NOSIGNAL) != 9) stop();
        }
        if (r.end == RunResult::End::TimedOut && !stopped &&
            (report.data.kept.find("saved\n") != std::string::npos || report.fd < 0 ||
             Clock::now() - snapshotAsked > std::chrono::seconds(3))) {
            stop();
        }
        reaped = waitpid(pid, &status, WNOHANG) == pid;
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // What is still in the pipes; something the program started may hold them open, so not for long.
    const auto drainUntil = Clock::now() + std::chrono::seconds(1);
    while ((out.fd >= 0 || err.fd >= 0 || report.fd >= 0) && Clock::now() < drainUntil) pump(50);
    for (Stream* s : {&out, &err, &report}) {
        if (s->fd >= 0) close(s->fd);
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
    for (const auto& [id, path] : found) {
        Picture p;
        p.window = id;
        const auto [w, h] = PngSize(path);
        p.width = static_cast<int>(w);
        p.height = static_cast<int>(h);
        if (!o.shot.empty()) {
            const std::string target = ShotName(o.shot, id);
            if (MoveFile(path, target)) {
                p.path = target;
            } else {
                p.error = std::string("could not be saved to ") + target + ": " + std::strerror(errno);
            }
        }
        std::remove(path.c_str());
        r.pictures.push_back(std::move(p));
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

    for (std::size_t at = 0; (at = report.data.kept.find("event ", at)) != std::string::npos; at += 6) {
        if (at == 0 || report.data.kept[at - 1] == '\n') ++r.eventsFed;
    }
    if (r.end == RunResult::End::Waiting) {
        r.status = kStillWaiting;
    } else if (r.end == RunResult::End::TimedOut) {
        r.status = kTimedOut;
    } else if (WIFEXITED(status)) {
        r.exitCode = WEXITSTATUS(status);
        r.status = r.exitCode;
    } else {
        r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
        r.status = 128 + r.signal;
    }
    r.out = std::move(out.data);
    r.err = std::move(err.data);
    return r;
}

}  // namespace tulo_run
