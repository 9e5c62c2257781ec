// Batch mode: a whole class of programs in one go.
//
//   tulo-run --batch MANIFEST|FOLDER [-j N] [--out DIR] [OPTIONS for every program]
//
// Every program is run by tulo-run itself (/proc/self/exe), started from an
// argument vector, never a shell, so that a single run stays the unit: its
// report goes to DIR/NAME/report.txt, its picture to DIR/NAME/picture.png, its
// result to DIR/NAME/result.txt, and the program runs in DIR/NAME/work/, where
// whatever it saves or prints lands. Up to N runs at a time (default: the
// number of processors). The summary goes to DIR/summary.csv and
// DIR/summary.json, a line per program and a one-line total to standard output.
//
// A manifest is a text file of sections, one per program; "#" starts a comment
// line, and [defaults] gives values for the sections after it:
//
//   [defaults]
//   timeout = 10
//   [alice]                          the name: letters, digits, ".", "_", "-"
//   program = alice/circles          relative to the manifest's folder
//   args = 3 red                     the program's arguments, split at spaces
//   keys = a b Return                as --keys; click = X,Y as --click;
//   events = click:10,10 wait:200 q  as --events (played in the order written)
//   expect = refs/circles.png        tolerance = 100,8   timeout = 5   stdin = in.txt
//
// A folder runs every executable file in it, in name order; there --expect
// may name a folder, whose NAME.png is each program's reference.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "grade.h"

// Passed to posix_spawn so each run inherits this process's environment.
extern char** environ;

namespace grade {
namespace {

using Clock = std::chrono::steady_clock;

// One program to run, built from a manifest section or a file in a folder. name becomes its
// subfolder under the output folder. options go to tulo-run before the "--" that precedes the
// program.
struct Entry {
    std::string name;
    std::string program;
    std::string written;  // the program as the manifest or the command line named it
    std::vector<std::string> args;
    std::vector<std::string> options;  // for tulo-run, in the order written
    std::string expect;
    double timeout = 0;  // 0: as given on the command line (default 30 s)
};

// status is the exit code, 128 + signal number when killed, or 126 when tulo-run could not be
// started. result stays empty when no result file was read.
struct Outcome {
    std::map<std::string, std::string> result;  // the run's result file
    int status = 0;
    std::string verdict;
    double seconds = 0;
};

// Exits with status 2 for bad options as well as for unreadable or malformed manifests and
// folders.
[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr, "tulo-run --batch: %s\n", message.c_str());
    std::exit(2);
}

// Strips spaces, tabs and carriage returns, so manifests with CRLF line ends read the same. An
// all-blank string gives "".
std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Splits at any run of whitespace with no quoting, so no single argument can contain a space.
std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// An empty path stays empty, and nothing is normalised: "../a" with base "/x" gives "/x/../a".
std::string Absolute(const std::string& path, const std::string& base) {
    if (path.empty() || path[0] == '/') return path;
    return base + "/" + path;
}

// Falls back to "." when getcwd fails, for example for a path longer than 4096 bytes.
std::string CurrentDir() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

// Names become folder names under the output folder. Allowing only letters, digits, ".", "_" and
// "-", and rejecting "." and "..", keeps every run inside it.
bool ValidName(const std::string& name) {
    // The summary's own files share the output folder with the programs' folders.
    if (name.empty() || name == "." || name == ".." || name.size() > 100 || name == "summary.csv" ||
        name == "summary.json") {
        return false;
    }
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._-", c); });
}

double ParseTimeout(const std::string& value, const std::string& where) {
    char* end = nullptr;
    const double t = std::strtod(value.c_str(), &end);
    // The whole string must be a number above 0 and at most 86400. !(t > 0) also rejects NaN.
    if (end == value.c_str() || *end != '\0' || !(t > 0) || t > 86400) Usage(where + ": timeout needs seconds");
    return t;
}

// One key = value of a manifest section into the entry.
void Apply(Entry& e, const std::string& key, const std::string& value, const std::string& base,
           const std::string& where) {
    // program, args, expect and timeout replace any earlier value, including one copied from
    // [defaults]. keys, click, events, tolerance and stdin append, so two keys lines give two
    // --keys options, in the order written.
    if (key == "program") {
        e.program = Absolute(value, base);
        e.written = value;
    } else if (key == "args") {
        e.args = Words(value);
    } else if (key == "keys" || key == "click" || key == "events") {
        e.options.push_back("--" + key);
        e.options.push_back(value);
    } else if (key == "expect") {
        e.expect = Absolute(value, base);
    } else if (key == "tolerance") {
        Tolerance t;
        // The tolerance is only checked here; it is passed on as written.
        if (!ParseTolerance(value, t)) Usage(where + ": tolerance needs PIXELS[%][,CHANNEL]");
        e.options.push_back("--tolerance=" + value);
    } else if (key == "timeout") {
        e.timeout = ParseTimeout(value, where);
    } else if (key == "stdin") {
        e.options.push_back("--stdin=" + Absolute(value, base));
    } else {
        Usage(where + ": unknown key \"" + key + "\"");
    }
}

std::vector<Entry> ReadManifest(const std::string& path) {
    std::ifstream in(path);
    if (!in) Usage("cannot read " + path + ": " + std::strerror(errno));
    // Relative paths in the manifest resolve against its own folder. For example, "m/x.txt" gives
    // CWD/m, and a bare "x.txt" gives CWD.
    const std::string base = path.find('/') == std::string::npos
                                 ? CurrentDir()
                                 : Absolute(path.substr(0, path.find_last_of('/')), CurrentDir());
    Entry defaults;
    std::vector<Entry> entries;
    // Points into defaults or at entries.back(). It is reassigned right after every push_back,
    // because a push_back may move the vector's elements.
    Entry* current = nullptr;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') Usage(where + ": a section is [NAME]");
            const std::string name = Trim(line.substr(1, line.size() - 2));
            if (name == "defaults") {
                current = &defaults;
                continue;
            }
            if (!ValidName(name)) Usage(where + ": \"" + name + "\" is not a name (letters, digits, . _ -)");
            for (const Entry& e : entries) {
                if (e.name == name) Usage(where + ": " + name + " appears twice");
            }
            // A section starts as a copy of the defaults as they stand at that line, so a later
            // [defaults] affects only the sections after it.
            entries.push_back(defaults);
            entries.back().name = name;
            current = &entries.back();
            continue;
        }
        const std::size_t eq = line.find('=');
        // A key before any section header stops the run, as does a line with no "=".
        if (eq == std::string::npos || current == nullptr) Usage(where + ": expected [NAME] or KEY = VALUE");
        Apply(*current, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), base, where);
    }
    // Checked only after the whole file, so program may come from [defaults] or from anywhere in
    // the section.
    for (const Entry& e : entries) {
        if (e.program.empty()) Usage(path + ": [" + e.name + "] has no program");
    }
    if (entries.empty()) Usage(path + ": no programs");
    return entries;
}

std::vector<Entry> ReadFolder(const std::string& folder, const std::string& expect) {
    std::vector<Entry> entries;
    const std::string base = Absolute(folder, CurrentDir());
    struct stat st;
    // When --expect names an existing folder, each program is compared with EXPECT/NAME.png if
    // that file is readable, and otherwise not compared. Any other --expect is one reference for
    // every program.
    const bool referenceFolder = !expect.empty() && stat(expect.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* d = readdir(dir)) {
            const std::string name = d->d_name;
            const std::string path = base + "/" + name;
            // Skips hidden names, non-regular files and files not executable by this user. stat
            // follows symbolic links, so a link to an executable counts.
            if (name[0] == '.' || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK)) {
                continue;
            }
            Entry e;
            // A file name that is not a valid name gets "programN", where N is one more than the
            // entries found so far in directory order.
            e.name = ValidName(name) ? name : "program" + std::to_string(entries.size() + 1);
            e.program = path;
            e.written = folder + (folder.back() == '/' ? "" : "/") + name;
            if (referenceFolder) {
                // Uses the file's own name, not the replacement name.
                const std::string ref = Absolute(expect, CurrentDir()) + "/" + name + ".png";
                if (access(ref.c_str(), R_OK) == 0) e.expect = ref;
            } else if (!expect.empty()) {
                e.expect = Absolute(expect, CurrentDir());
            }
            entries.push_back(e);
        }
        closedir(dir);
    } else {
        Usage("cannot read " + folder + ": " + std::strerror(errno));
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    if (entries.empty()) Usage(folder + ": no executable programs");
    return entries;
}

// Reads KEY=VALUE lines. In a value, "\n" becomes a newline and a backslash before any other
// character keeps that character, so "\\" gives "\". A missing file gives an empty map, and a
// repeated key keeps its last value.
std::map<std::string, std::string> ReadResult(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value;
        for (std::size_t i = eq + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i] == 'n' ? '\n' : line[i];
            } else {
                value += line[i];
            }
        }
        values[line.substr(0, eq)] = value;
    }
    return values;
}

// The order ranks outcomes. A crash or timeout beats a picture mismatch, which beats a waiting
// end, which beats the exit status. For example, end=timeout with match=mismatch gives "timed
// out", and end=exit with status 1 gives "failed".
std::string Verdict(const Outcome& o) {
    const auto get = [&](const char* key) {
        auto it = o.result.find(key);
        return it == o.result.end() ? std::string() : it->second;
    };
    if (o.result.empty()) return "not run";
    const std::string end = get("end"), match = get("match");
    if (end == "signal") return "crashed";
    if (end == "timeout") return "timed out";
    if (match == "mismatch" || match == "no-picture") return "mismatch";
    if (end == "waiting") return "waiting";
    if (o.status == 0) return "passed";
    return "failed";
}

// Quotes only fields holding a comma, quote or newline, doubling inner quotes: a"b becomes "a""b".
std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Gives -1 when the system call is not available at build time or fails. Such a run is then found
// only by the short poll timeout and waitpid.
int PidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// index points into both entries and outcomes. deadline is fixed when the run starts.
struct Running {
    std::size_t index;
    pid_t pid;
    int pidfd;
    Clock::time_point started;
    Clock::time_point deadline;
};

}  // namespace

// arguments[0] is the manifest or folder, and the rest are batch options. Returns 0 only when
// every program passed.
int RunBatch(const std::vector<std::string>& arguments) {
    const std::string source = arguments.at(0);
    // sysconf can return -1, which is raised to 1 below.
    long jobs = sysconf(_SC_NPROCESSORS_ONLN);
    std::string outDir = "tulo-batch";
    std::vector<std::string> common;  // options for every run
    std::string commonExpect;
    double commonTimeout = 30;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string arg = arguments[i];
        // Accepts both NAME=VALUE and NAME VALUE, consuming the next argument in the second form.
        auto value = [&](const std::string& name) {
            if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
                return arg.substr(name.size() + 1);
            }
            if (i + 1 >= arguments.size()) Usage(name + " needs a value");
            return arguments[++i];
        };
        // Requires an exact match or "NAME=", so "--outdir" is not taken as "--out".
        auto is = [&](const std::string& name) { return arg == name || arg.rfind(name + "=", 0) == 0; };
        if (arg.rfind("-j", 0) == 0 || is("--jobs")) {
            const std::string v =
                arg.rfind("-j", 0) == 0 ? (arg.size() > 2 ? arg.substr(2) : value("-j")) : value("--jobs");
            char* end = nullptr;
            jobs = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || jobs < 1 || jobs > 1024) Usage("-j needs a number of runs at a time");
        } else if (is("--out")) {
            outDir = value("--out");
        } else if (is("--expect")) {
            commonExpect = value("--expect");
        } else if (is("--timeout")) {
            commonTimeout = ParseTimeout(value("--timeout"), "--timeout");
        } else if (is("--keys") || is("--click") || is("--events") || is("--tolerance") || is("--stdin")) {
            const std::string name = arg.substr(0, arg.find('='));
            std::string v = value(name);
            if (name == "--stdin") v = Absolute(v, CurrentDir());
            common.push_back(name + "=" + v);
        } else {
            Usage("not an option of batch mode: " + arg);
        }
    }
    if (jobs < 1) jobs = 1;

    struct stat st;
    if (stat(source.c_str(), &st) != 0) Usage("cannot read " + source + ": " + std::strerror(errno));
    std::vector<Entry> entries;
    if (S_ISDIR(st.st_mode)) {
        entries = ReadFolder(source, commonExpect);
    } else {
        entries = ReadManifest(source);
    }
    for (Entry& e : entries) {
        // Folders already handled --expect in ReadFolder. A program with no NAME.png there must
        // stay without a reference, so this copy is for manifest entries only.
        if (e.expect.empty() && !commonExpect.empty() && !S_ISDIR(st.st_mode)) {
            e.expect = Absolute(commonExpect, CurrentDir());
        }
        // A timeout of 0 means the manifest gave none.
        if (e.timeout == 0) e.timeout = commonTimeout;
    }

    if (mkdir(outDir.c_str(), 0777) != 0 && errno != EEXIST) {
        Usage("cannot make " + outDir + ": " + std::strerror(errno));
    }
    const std::string outAbs = Absolute(outDir, CurrentDir());
    for (const Entry& e : entries) {
        const std::string dir = outAbs + "/" + e.name;
        // Failures here are caught by the check of the working folder below.
        mkdir(dir.c_str(), 0777);
        mkdir((dir + "/work").c_str(), 0777);
        // What an earlier batch left of ours would pass for this run's.
        for (const char* file : {"picture.png", "diff.png", "result.txt", "report.txt"}) {
            unlink((dir + "/" + file).c_str());
        }
        if (stat((dir + "/work").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            Usage("cannot make the working folder " + dir + "/work");
        }
    }

    const auto batchStarted = Clock::now();
    std::vector<Outcome> outcomes(entries.size());
    std::vector<Running> running;
    std::size_t next = 0;
    auto finish = [&](const Running& r, int waitStatus) {
        const Entry& e = entries[r.index];
        Outcome& o = outcomes[r.index];
        const std::string dir = outAbs + "/" + e.name;
        o.seconds = std::chrono::duration<double>(Clock::now() - r.started).count();
        // Follows the shell convention for signals: SIGKILL (9) gives 137.
        o.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
        o.result = ReadResult(dir + "/result.txt");
        o.verdict = Verdict(o);
        // A match value of "none" prints as blank.
        const auto match = o.result.count("match") ? o.result["match"] : "";
        std::printf("  %-16s %-10s %3d %7.2f s  %s\n", e.name.c_str(), o.verdict.c_str(), o.status, o.seconds,
                    match == "none" ? "" : match.c_str());
        std::fflush(stdout);
        if (r.pidfd >= 0) close(r.pidfd);
    };
    while (next < entries.size() || !running.empty()) {
        while (next < entries.size() && static_cast<long>(running.size()) < jobs) {
            const Entry& e = entries[next];
            const std::string dir = outAbs + "/" + e.name;
            // Order matters: tulo-run's own outputs, then the batch-wide options, then the entry's
            // options, then timeout and reference. After "--" come the program and its arguments.
            std::vector<std::string> args{"tulo-run", "--result", dir + "/result.txt", "--shot", dir + "/picture.png"};
            args.insert(args.end(), common.begin(), common.end());
            args.insert(args.end(), e.options.begin(), e.options.end());
            char timeout[32];
            std::snprintf(timeout, sizeof timeout, "%g", e.timeout);
            args.insert(args.end(), {"--timeout", timeout});
            if (!e.expect.empty()) args.insert(args.end(), {"--expect", e.expect, "--diff", dir + "/diff.png"});
            args.push_back("--");
            args.push_back(e.program);
            args.insert(args.end(), e.args.begin(), e.args.end());
            std::vector<char*> argv;
            // The pointers stay valid because args outlives the spawn call.
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);

            // Opened close-on-exec; the dup2 actions give the child its own copies on 1 and 2. If
            // the open fails, the run writes to this process's outputs.
            const int report = open((dir + "/report.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            // Standard input comes from /dev/null, so parallel runs never read the terminal; input
            // is given only through --stdin.
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            if (report >= 0) {
                posix_spawn_file_actions_adddup2(&actions, report, 1);
                posix_spawn_file_actions_adddup2(&actions, report, 2);
            }
            posix_spawn_file_actions_addchdir_np(&actions, (dir + "/work").c_str());
            posix_spawnattr_t attributes;
            posix_spawnattr_init(&attributes);
            // Each run leads its own process group, with pgid equal to its pid, so kill(-pid)
            // reaches tulo-run and everything it started.
            posix_spawnattr_setpgroup(&attributes, 0);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            Running r{next, 0, -1, Clock::now(), {}};
            // tulo-run stops the program at its timeout; this is for tulo-run itself.
            r.deadline = r.started + std::chrono::milliseconds(static_cast<long long>(e.timeout * 1000) + 15000);
            const int error = posix_spawn(&r.pid, "/proc/self/exe", &actions, &attributes, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            posix_spawnattr_destroy(&attributes);
            if (report >= 0) close(report);
            // A failed spawn leaves an empty result, with status 126 and verdict "not run".
            if (error != 0) {
                outcomes[next].status = 126;
                outcomes[next].verdict = "not run";
                std::fprintf(stderr, "tulo-run --batch: cannot start tulo-run: %s\n", std::strerror(error));
            } else {
                r.pidfd = PidFd(r.pid);
                running.push_back(r);
            }
            ++next;
        }
        if (running.empty()) continue;
        // Sleep until a run ends (its pidfd becomes readable) or 50 ms pass.
        std::vector<pollfd> fds;
        for (const Running& r : running) {
            if (r.pidfd >= 0) fds.push_back(pollfd{r.pidfd, POLLIN, 0});
        }
        // When every run has a pidfd, the poll waits up to 1 s. Otherwise it waits 10 ms, so runs
        // without a pidfd are still reaped promptly. Deadlines are thus checked at least once a
        // second.
        poll(fds.data(), fds.size(), fds.size() == running.size() ? 1000 : 10);
        // Finished runs are erased in place, so i advances only past runs that stay.
        for (std::size_t i = 0; i < running.size();) {
            Running& r = running[i];
            int waitStatus = 0;
            const pid_t got = waitpid(r.pid, &waitStatus, WNOHANG);
            // A run past its deadline has its whole process group killed and is then reaped with a
            // blocking wait.
            if (got == 0 && Clock::now() >= r.deadline) {
                kill(-r.pid, SIGKILL);
                waitpid(r.pid, &waitStatus, 0);
            } else if (got != r.pid) {
                ++i;
                continue;
            }
            finish(r, waitStatus);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    const double total = std::chrono::duration<double>(Clock::now() - batchStarted).count();

    // The summary, in the entries' order.
    static const char* const kColumns[] = {"program",      "verdict",      "status",  "end",   "seconds",
                                           "events_fed",   "events_total", "picture", "match", "differing",
                                           "stdout_bytes", "stderr_bytes", "report"};
    std::ostringstream csv, json;
    csv << "name";
    for (const char* c : kColumns) csv << "," << c;
    csv << "\n";
    json << "{\n  \"programs\": [\n";
    std::map<std::string, int> counts;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        Outcome& o = outcomes[i];
        ++counts[o.verdict];
        auto value = [&](const std::string& column) -> std::string {
            if (column == "program") return e.written;
            if (column == "verdict") return o.verdict;
            if (column == "status") return std::to_string(o.status);
            if (column == "seconds") {
                char t[32];
                std::snprintf(t, sizeof t, "%.3f",
                              o.result.count("seconds") ? std::atof(o.result["seconds"].c_str()) : o.seconds);
                return t;
            }
            if (column == "report") return e.name + "/report.txt";
            if (column == "picture") {
                std::string p = o.result.count("picture") ? o.result["picture"] : "";
                // A picture under the output folder is shown relative to it.
                if (p.rfind(outAbs + "/", 0) == 0) p = p.substr(outAbs.size() + 1);
                return p;
            }
            return o.result.count(column) ? o.result[column] : "";
        };
        csv << CsvField(e.name);
        json << "    {\"name\": " << JsonString(e.name);
        for (const char* c : kColumns) {
            const std::string v = value(c);
            csv << "," << CsvField(v);
            // status, seconds, events_fed, events_total, differing and the two byte counts are
            // written as bare JSON numbers. When empty, they are written as "".
            const bool numeric = std::strcmp(c, "status") == 0 || std::strcmp(c, "seconds") == 0 ||
                                 std::strncmp(c, "events", 6) == 0 || std::strcmp(c, "differing") == 0 ||
                                 std::strstr(c, "bytes") != nullptr;
            json << ", " << JsonString(c) << ": " << (numeric && !v.empty() ? v : JsonString(v));
        }
        csv << "\n";
        json << "}" << (i + 1 < entries.size() ? "," : "") << "\n";
    }
    // The total is truncated to tenths: 12.37 s prints as 12.3.
    std::string line = "tulo-run: " + std::to_string(entries.size()) +
                       (entries.size() == 1 ? " program in " : " programs in ") +
                       std::to_string(static_cast<int>(total * 10) / 10) + "." +
                       std::to_string(static_cast<int>(total * 10) % 10) + " s:";
    // Fixed order of the verdicts. The JSON lists every one, even with a count of 0, while the
    // printed line shows only those that occurred.
    const char* const kOrder[] = {"passed", "mismatch", "failed", "waiting", "crashed", "timed out", "not run"};
    bool first = true;
    json << "  ],\n  \"total\": {\"programs\": " << entries.size() << ", \"seconds\": " << total;
    for (const char* verdict : kOrder) {
        json << ", " << JsonString(verdict) << ": " << counts[verdict];
        if (counts[verdict] == 0) continue;
        line += std::string(first ? " " : ", ") + std::to_string(counts[verdict]) + " " + verdict;
        first = false;
    }
    json << "}\n}\n";
    bool written = true;
    for (const auto& [name, content] : {std::pair<std::string, std::string>{"summary.csv", csv.str()},
                                        std::pair<std::string, std::string>{"summary.json", json.str()}}) {
        const std::string& text = content;  // a structured binding cannot be captured before C++20 in every compiler
        std::string error;
        if (!WriteFile(
                outDir + "/" + name,
                [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, error)) {
            std::fprintf(stderr, "tulo-run --batch: %s\n", error.c_str());
            written = false;
        }
    }
    std::printf("%s (summary: %s/summary.csv, %s/summary.json)\n", line.c_str(), outDir.c_str(), outDir.c_str());
    // A failure to write the summary takes precedence over the verdicts.
    if (!written) return kCannotWrite;
    return counts["passed"] == static_cast<int>(entries.size()) ? 0 : kBatchFailed;
}

}  // namespace grade
