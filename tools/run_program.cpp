// One run of one program (run_program.h): start it directly from an argument
// vector (never through a shell) in a process group of its own, with standard
// input from /dev/null (or a file) and its output captured; play the event
// script to it over the library's channel; stop it when it runs out of time,
// blocks for input that no event will give, or still polls for input the
// settle time after the last event; keep the pictures of its windows however
// it ended.
//
// The program finds the library's settings in its environment
// (tulo_automation.h): TULO_HEADLESS=1, TULO_SNAPSHOT with a private
// directory, and TULO_RUN_FD, the socket of the channel (automation_channel.h).
// The script goes over the channel a part at a time as the program asks for
// it, read from the command line's text or from its file as it goes, so that
// neither the environment's limits nor the script's length matter. The
// pictures are read from the files the library keeps in the private
// directory, which outlive the program.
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
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "automation_channel.h"
#include "automation_internal.h"
#include "plat/kernel.h"
#include "plat/testing.h"

extern char** environ;

namespace tulo_run {
namespace {

using Clock = std::chrono::steady_clock;
namespace ch = tulo::channel;

// Events sent before the program asks, and at most per answer.
constexpr std::size_t kFirstBatch = 256;

std::string MakeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base && *base ? base : "/tmp") + "/tulo-run-XXXXXX";
    if (mkdtemp(name.data()) != nullptr) return name;
    name = "/tmp/tulo-run-XXXXXX";
    return mkdtemp(name.data()) != nullptr ? name : std::string();
}

// A descriptor above the standard three, closed on exec.
int HighDescriptor(int fd) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return high;
}

// The words of a script, one at a time: from the command line's text, or
// read from a file in pieces as they are needed.
class ScriptWords {
  public:
    explicit ScriptWords(const std::vector<ScriptPart>& parts) : parts_(parts) {}
    ~ScriptWords() {
        if (file_ != nullptr) std::fclose(file_);
    }
    ScriptWords(const ScriptWords&) = delete;
    ScriptWords& operator=(const ScriptWords&) = delete;

    // The next word: true, or false at the end (error() says why, when the
    // end came from a file that could not be read).
    bool Next(std::string& word) {
        word.clear();
        while (part_ < parts_.size()) {
            const ScriptPart& part = parts_[part_];
            if (!part.isFile) {
                const std::string& t = part.text;
                while (at_ < t.size() && std::isspace(static_cast<unsigned char>(t[at_]))) ++at_;
                const std::size_t start = at_;
                while (at_ < t.size() && !std::isspace(static_cast<unsigned char>(t[at_]))) ++at_;
                if (at_ > start) {
                    word.assign(t, start, at_ - start);
                    return true;
                }
            } else {
                if (file_ == nullptr) {
                    file_ = std::fopen(part.text.c_str(), "rb");
                    if (file_ == nullptr) {
                        error_ = "cannot read the events file " + part.text + ": " + std::strerror(errno);
                        return false;
                    }
                }
                int c;
                while ((c = std::getc(file_)) != EOF && std::isspace(c)) {
                }
                while (c != EOF && !std::isspace(c)) {
                    word += static_cast<char>(c);
                    if (word.size() > 4096) {
                        error_ = "a word of " + part.text + " is longer than 4096 bytes";
                        return false;
                    }
                    c = std::getc(file_);
                }
                if (!word.empty()) return true;
                if (std::ferror(file_)) {
                    error_ = "cannot read the events file " + part.text + ": " + std::strerror(errno);
                    return false;
                }
                std::fclose(file_);
                file_ = nullptr;
            }
            ++part_;
            at_ = 0;
        }
        return false;
    }
    const std::string& error() const { return error_; }
    // Where the last word came from, for messages.
    std::string Where() const {
        if (part_ >= parts_.size()) return "";
        return parts_[part_].isFile ? " in " + parts_[part_].text : "";
    }

  private:
    const std::vector<ScriptPart>& parts_;
    std::size_t part_ = 0;
    std::size_t at_ = 0;
    std::FILE* file_ = nullptr;
    std::string error_;
};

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

RunResult NotStarted(RunResult::End end, int status, std::string message) {
    RunResult r;
    r.end = end;
    r.status = status;
    r.message = std::move(message);
    return r;
}

// The pictures the library kept: window-<id>.pixels in the private directory.
std::vector<Picture> ReadPictures(const std::string& dir) {
    std::vector<Picture> pictures;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return pictures;
    while (dirent* entry = readdir(d)) {
        int id = -1;
        char tail[16] = {};
        if (std::sscanf(entry->d_name, "window-%d.%15s", &id, tail) != 2 || id < 0 ||
            std::strcmp(tail, "pixels") != 0) {
            continue;
        }
        std::FILE* f = std::fopen((dir + "/" + entry->d_name).c_str(), "rb");
        if (f == nullptr) continue;
        ch::PixelsHeader h{};
        Picture p;
        p.window = id;
        if (std::fread(&h, sizeof h, 1, f) == 1 && std::memcmp(h.magic, ch::kPixelsMagic, sizeof h.magic) == 0 &&
            h.kept > 0 && h.width > 0 && h.height > 0 && h.width <= 32767 && h.height <= 32767) {
            p.width = h.width;
            p.height = h.height;
            p.pixels.resize(static_cast<std::size_t>(h.width) * h.height);
            if (std::fread(p.pixels.data(), 4, p.pixels.size(), f) == p.pixels.size()) pictures.push_back(std::move(p));
        }
        std::fclose(f);
    }
    closedir(d);
    std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) { return a.window < b.window; });
    return pictures;
}

void RemoveDir(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                unlink((dir + "/" + entry->d_name).c_str());
            }
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

// A file named in a script or option, relative to the program's working
// directory when it has one of its own.
std::string Place(const RunOptions& o, const std::string& name) {
    if (o.workingDirectory.empty() || name.empty() || name[0] == '/') return name;
    return o.workingDirectory + "/" + name;
}

// The pictures of every window under `name` (window N: NAME-N.png).
void WritePictures(std::vector<Picture>& pictures, const std::string& name, std::vector<std::string>* errors,
                   bool intoPictures) {
    for (Picture& p : pictures) {
        const std::string target = ShotName(name, p.window);
        std::string error;
        const bool ok = WritePng(target, p.pixels, p.width, p.height, error);
        if (intoPictures) {
            (ok ? p.path : p.error) = ok ? target : "could not be saved to " + target + ": " + error;
        } else if (!ok && errors != nullptr) {
            errors->push_back("could not save window " + std::to_string(p.window) + " to " + target + ": " + error);
        }
    }
}

}  // namespace

std::string ShotName(const std::string& shot, int id) {
    if (id == 0) return shot;
    return shot.substr(0, shot.size() - 4) + "-" + std::to_string(id) + shot.substr(shot.size() - 4);
}

bool CheckScript(const std::vector<ScriptPart>& script, std::uint64_t& events, std::string& error) {
    ScriptWords words(script);
    std::vector<tulo::automation::Event> scratch;
    events = 0;
    for (std::string word; words.Next(word);) {
        ++events;
        scratch.clear();
        if (!tulo::automation::ParseEvent(word, scratch)) {
            error = "event " + std::to_string(events) + words.Where() + ": cannot read \"" + word + "\"";
            if (word.rfind("key:", 0) == 0 || word.find(':') == std::string::npos) {
                error += " (tulo-run --list-keys lists the key names)";
            }
            return false;
        }
    }
    error = words.error();
    return error.empty();
}

bool WriteFile(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& error) {
    if (plat::WriteFileSafely(path.c_str(), write)) return true;
    // Why, in words: what is there, or what the folder lets us do.
    struct stat st;
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "not a regular file";
    } else if (access(folder.c_str(), W_OK) != 0) {
        error = std::strerror(errno);
    } else {
        error = "write failed (error " + std::to_string(plat::GetLastError()) + ")";
    }
    return false;
}

bool WritePng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height,
              std::string& error) {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height) {
        error = "no picture";
        return false;
    }
    return WriteFile(
        path,
        [&](std::FILE* f) {
            return plat::testing::WritePicture(f, pixels.data(), width, height, plat::testing::PictureFormat::Png);
        },
        error);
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
        RemoveDir(pictures);
        return NotStarted(RunResult::End::CannotRun, kCannotRun, std::strerror(errno));
    }
    for (int* p : {outPipe, errPipe, channel}) {
        p[0] = HighDescriptor(p[0]);
        p[1] = HighDescriptor(p[1]);
    }
    fcntl(channel[0], F_SETFL, O_NONBLOCK);
    constexpr int kChannelFd = 3;

    // The environment: the caller's, with the library's settings replaced by ours.
    std::vector<std::string> env;
    auto ours = [](const std::string& entry) {
        for (const char* name : {"TULO_HEADLESS=", "TULO_SNAPSHOT=", "TULO_EVENTS=", "TULO_RUN_FD="}) {
            if (entry.rfind(name, 0) == 0) return true;
        }
        return false;
    };
    for (char** e = environ; *e; ++e) {
        if (!ours(*e)) env.push_back(*e);
    }
    for (const std::string& e : o.environment) {
        if (!ours(e)) env.push_back(e);
    }
    env.push_back("TULO_HEADLESS=1");
    env.push_back("TULO_SNAPSHOT=" + pictures);
    env.push_back("TULO_RUN_FD=" + std::to_string(kChannelFd));
    if (o.addEnvironment) o.addEnvironment(env, pictures);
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
        RemoveDir(pictures);
        return NotStarted(RunResult::End::CannotRun, kCannotRun, message);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_adddup2(&actions, channel[1], kChannelFd);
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
        RemoveDir(pictures);
        std::string message = "cannot run " + o.program + ": " + std::strerror(spawnError);
        struct stat st;
        if (spawnError == ENOENT && o.program.find('/') == std::string::npos && stat(o.program.c_str(), &st) == 0) {
            message += "\n(a program in this directory is named ./" + o.program + ")";
        }
        return spawnError == ENOENT ? NotStarted(RunResult::End::NotFound, kNotFound, message)
                                    : NotStarted(RunResult::End::CannotRun, kCannotRun, message);
    }

    RunResult r;
    r.end = RunResult::End::Exited;
    r.eventsTotal = total;
    Stream out(outPipe[0]), err(errPipe[0]);
    int link = channel[0];
    std::string outbox;
    ch::FrameReader reader;
    ScriptWords words(o.script);
    bool scriptSent = false;
    // The next `count` events, and the end once there are no more.
    auto sendEvents = [&](std::size_t count) {
        std::string payload;
        std::string word;
        for (std::size_t i = 0; i < count && !scriptSent; ++i) {
            if (!words.Next(word)) {
                scriptSent = true;
                break;
            }
            payload += word;
            payload += '\n';
        }
        if (!payload.empty()) ch::AppendFrame(outbox, ch::kEvents, payload);
        if (scriptSent) ch::AppendFrame(outbox, ch::kEnd);
    };
    sendEvents(kFirstBatch);

    const auto deadline = started + std::chrono::milliseconds(static_cast<long long>(o.timeoutSeconds * 1000));
    Clock::time_point settleEnds = Clock::time_point::max();
    Clock::time_point syncAsked{};
    bool syncing = false, synced = false, killed = false;
    int status = 0;
    bool reaped = false;
    auto stop = [&] {
        killed = true;
        kill(-pid, SIGKILL);
    };
    // Asks the library to keep the pictures and output as they are now, then stops the program.
    auto stopAfterSync = [&](RunResult::End why) {
        r.end = why;
        syncing = true;
        syncAsked = Clock::now();
        ch::AppendFrame(outbox, ch::kSync);
    };
    auto handleFrame = [&](char type, const std::string& payload) {
        switch (type) {
            case ch::kMore:
                sendEvents(std::min<std::size_t>(std::strtoull(payload.c_str(), nullptr, 10), kFirstBatch));
                break;
            case ch::kFed:
                ++r.eventsFed;
                break;
            case ch::kWaiting:
                if (r.end == RunResult::End::Exited) {
                    r.end = RunResult::End::Waiting;
                    stop();
                }
                break;
            case ch::kPolling:
                settleEnds = Clock::now() + std::chrono::milliseconds(static_cast<long long>(o.settleSeconds * 1000));
                break;
            case ch::kSynced:
                synced = true;
                break;
            case ch::kShot: {
                std::vector<Picture> now = ReadPictures(pictures);
                ScriptShot shot;
                shot.path = Place(o, payload);
                std::vector<std::string> errors;
                WritePictures(now, shot.path, &errors, false);
                if (now.empty()) errors.push_back("no window to take a picture of for " + shot.path);
                for (const std::string& e : errors) shot.error += (shot.error.empty() ? "" : "; ") + e;
                r.shots.push_back(shot);
                ch::AppendFrame(outbox, ch::kShotDone);
                break;
            }
            default:
                break;
        }
    };
    // Readable when the program has ended, so that the loop wakes at once (where the kernel has it).
    int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    auto pump = [&](int timeoutMs) {
        pollfd fds[4];
        nfds_t n = 0;
        for (Stream* s : {&out, &err}) {
            if (s->fd >= 0) fds[n++] = pollfd{s->fd, POLLIN, 0};
        }
        if (ended >= 0) fds[n++] = pollfd{ended, POLLIN, 0};
        if (link >= 0) fds[n++] = pollfd{link, static_cast<short>(POLLIN | (outbox.empty() ? 0 : POLLOUT)), 0};
        poll(fds, n, timeoutMs);
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == out.fd) ReadInto(out);
            if (fds[i].fd == err.fd) ReadInto(err);
            if (fds[i].fd != link || link < 0) continue;
            bool broken = false;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[65536];
                const ssize_t got = recv(link, buffer, sizeof buffer, 0);
                if (got > 0) {
                    reader.Add(buffer, static_cast<std::size_t>(got));
                    char type;
                    std::string payload;
                    int whole;
                    while ((whole = reader.Next(type, payload)) == 1) handleFrame(type, payload);
                    broken = whole < 0;
                } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                    broken = true;
                }
            }
            if (!broken && !outbox.empty() && (fds[i].revents & POLLOUT)) {
                const ssize_t sent = send(link, outbox.data(), outbox.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (sent > 0) {
                    outbox.erase(0, static_cast<std::size_t>(sent));
                } else if (sent < 0 && errno != EINTR && errno != EAGAIN) {
                    broken = true;
                }
            }
            if (broken) {
                close(link);
                link = -1;
            }
        }
    };
    while (!reaped) {
        pump(20);
        const auto now = Clock::now();
        if (r.end == RunResult::End::Exited && !syncing) {
            if (now >= deadline) {
                stopAfterSync(RunResult::End::TimedOut);
            } else if (now >= settleEnds) {
                stopAfterSync(RunResult::End::Polling);
            }
        }
        if (syncing && !killed && (synced || link < 0 || now - syncAsked > std::chrono::seconds(2))) stop();
        reaped = waitpid(pid, &status, WNOHANG) == pid;
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (link >= 0) close(link);
    link = -1;
    if (ended >= 0) close(ended);
    ended = -1;
    // What is still in the pipes; something the program started may hold them open, so not for long.
    const auto drainUntil = Clock::now() + std::chrono::seconds(1);
    while ((out.fd >= 0 || err.fd >= 0) && Clock::now() < drainUntil) pump(50);
    for (Stream* s : {&out, &err}) {
        if (s->fd >= 0) close(s->fd);
    }
    kill(-pid, SIGKILL);  // anything the program left behind in its group

    r.pictures = ReadPictures(pictures);
    RemoveDir(pictures);
    if (!o.shot.empty()) WritePictures(r.pictures, o.shot, nullptr, true);

    if (r.end == RunResult::End::Waiting || r.end == RunResult::End::Polling) {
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
    // A picture asked for and not written is a failure of its own, whatever the program did.
    const bool pictureLost =
        std::any_of(r.pictures.begin(), r.pictures.end(), [](const Picture& p) { return !p.error.empty(); }) ||
        std::any_of(r.shots.begin(), r.shots.end(), [](const ScriptShot& s) { return !s.error.empty(); });
    if (pictureLost) r.status = kPictureNotSaved;
    r.out = std::move(out.data);
    r.err = std::move(err.data);
    return r;
}

}  // namespace tulo_run
