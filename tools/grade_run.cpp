// Grading one run: the options of grade.h, the comparison of window 0's final
// picture with the reference, the diff picture, the recordings the library
// made in a directory of ours (finished here when the program was stopped or
// died before it could finish them), and the result file that batch mode
// reads.
#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "grade.h"

namespace grade {

// 121 and 122 here are kMismatch and kCannotWrite.
const char* const kUsageText =
    "Grading:\n"
    "  --expect REF.png   compare window 0's final picture with REF.png; a mismatch (or no picture)\n"
    "                     ends with status 121\n"
    "  --tolerance P[,C]  P pixels may differ (a count, or a share such as 0.5%); a pixel differs when\n"
    "                     a channel differs by more than C (0..255; default 0,0)\n"
    "  --diff OUT.png     a picture of where they differ: red where they differ, the reference dimmed\n"
    "  --record OUT.gif   an animated GIF of what window 0 showed (window N: OUT-N.gif); also\n"
    "                     TULO_RECORD=OUT.gif in the environment, with or without tulo-run\n"
    "  --result FILE      the result as key=value lines (program, status, end, seconds, events, picture,\n"
    "                     match, output sizes)\n"
    "  --batch MANIFEST|FOLDER [-j N] [--out DIR]   many programs at once (see the README)\n"
    "Status 122: --diff, --record or --result could not be written.\n";

namespace {

// What grading remembers between TakeOptions, AddEnvironment and Finish. `expected` is read as
// soon as --expect is parsed, and `report` collects lines for PrintReport in the order they arise.
struct Settings {
    std::string expectPath;
    Picture expected;
    Tolerance tolerance;
    std::string diffPath;
    std::string recordPath;
    std::string resultPath;
    std::string recordDir;  // ours, handed to the library
    std::vector<std::string> report;
};

// One Settings per process, made on first use and shared by every function here, including the
// atexit handler.
Settings& S() {
    static Settings settings;
    return settings;
}

[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr, "tulo-run: %s\n(tulo-run --help for the options)\n", message.c_str());
    std::exit(2);
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    // Case-insensitive, and the name needs something before the tail: "Out.PNG" passes, ".png"
    // does not.
    return s.size() > n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// One value of a key=value line: backslashes and line ends escaped.
std::string Escape(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// The name of window id's file beside `path`: path for window 0, NAME-id.EXT for the others.
std::string WindowFile(const std::string& path, int id) {
    // For "out.gif", window 2 gives "out-2.gif". The path needs a dot, which every record path
    // has, since only names ending in .gif are accepted.
    if (id == 0) return path;
    const std::size_t dot = path.find_last_of('.');
    return path.substr(0, dot) + "-" + std::to_string(id) + path.substr(dot);
}

// The library's recordings in our directory become the user's files. One it
// could not finish (the program was stopped or died) lacks its last byte,
// which is added here.
// Our directory and what is in it, gone.
void RemoveRecordDir() {
    // Removes only the directory's direct entries. It runs from KeepRecordings and again at exit,
    // and a call after a successful one finds nothing to remove.
    const std::string& dir = S().recordDir;
    if (dir.empty()) return;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                unlink((dir + "/" + e->d_name).c_str());
            }
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

// Copies each window's recording from our directory to its name beside the record path, reports
// one line per window, then removes the directory. `failed` is set only when a write fails; a
// recording too short to keep is reported but does not fail the run.
void KeepRecordings(bool& failed) {
    Settings& s = S();
    if (s.recordDir.empty()) return;
    // Ordered by window id, so the report lines run window 0, 1, 2 and so on.
    std::map<int, std::pair<std::string, bool>> found;  // id -> file, finished
    if (DIR* dir = opendir(s.recordDir.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = s.recordDir + "/" + name;
            bool finished = true;
            if (name[0] == '.') {  // .record[-N].gif.XXXXXX, being written
                finished = false;
                // ".record-1.gif.ab12cd" becomes "record-1.gif": the leading dot and the last
                // suffix are dropped.
                name = name.substr(1, name.find_last_of('.') - 1);
            }
            int id = 0;
            // Other files are skipped, and record.gif is window 0.
            if (name != "record.gif" && std::sscanf(name.c_str(), "record-%d.gif", &id) != 1) continue;
            // A finished file replaces an unfinished one of the same window, whichever is read
            // first. An unfinished one only fills an empty slot.
            if (!found.count(id) || finished) found[id] = {path, finished};
        }
        closedir(dir);
    }
    for (const auto& [id, file] : found) {
        std::ifstream in(file.first, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!file.second) data += ';';  // the trailer
        const std::string target = WindowFile(s.recordPath, id);
        std::string error;
        // A recording of 13 bytes or fewer, counted after the trailer is added, is not written and
        // is reported as nothing recorded.
        if (data.size() > 13 &&
            WriteFile(
                target, [&](std::FILE* f) { return std::fwrite(data.data(), 1, data.size(), f) == data.size(); },
                error)) {
            s.report.push_back("  record:  " + target + " (window " + std::to_string(id) + ", " +
                               std::to_string(data.size()) + " bytes" + (file.second ? "" : ", cut short") + ")");
        } else {
            s.report.push_back("  record:  window " + std::to_string(id) + ": " +
                               (error.empty() ? "nothing was recorded" : error));
            failed = failed || !error.empty();
        }
    }
    if (found.empty()) s.report.push_back("  record:  none (no window painted anything)");
    RemoveRecordDir();
}

}  // namespace

// Works in two passes. The first, up to --, looks only for --batch and hands the rest to RunBatch.
// The second compacts argv in place, keeping the runner's arguments in order and consuming ours.
// `out` never passes `i`, so no argument is overwritten before it is read. A repeated option keeps
// its last value.
int TakeOptions(int argc, char** argv) {
    Settings& s = S();
    // The runner's own options that take a value: their values are not ours.
    static const char* const runnerValues[] = {"--keys", "--click", "--events", "--shot", "--timeout", "--stdin"};
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--batch") != 0) continue;
        // The manifest or folder first, then every other argument in order.
        if (i + 1 >= argc) Usage("--batch needs a manifest file or a folder of programs");
        std::vector<std::string> rest{argv[i + 1]};
        // argv[0] is left out: "tulo-run -j 4 --batch list.txt" gives list.txt, -j, 4.
        for (int j = 1; j < argc; ++j) {
            if (j != i && j != i + 1) rest.push_back(argv[j]);
        }
        std::exit(RunBatch(rest));
    }
    int out = 1;
    bool tolerance = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            while (i < argc) argv[out++] = argv[i++];
            break;
        }
        std::string name = arg, value;
        bool hasValue = false;
        // Handles the --name=value form. A plain argument such as PROGRAM keeps its whole text as
        // the name.
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            name = arg.substr(0, arg.find('='));
            value = arg.substr(arg.find('=') + 1);
            hasValue = true;
        }
        const bool ours =
            name == "--expect" || name == "--tolerance" || name == "--diff" || name == "--record" || name == "--result";
        if (!ours) {
            argv[out++] = argv[i];
            for (const char* r : runnerValues) {
                // The value of a runner option is copied with it, so in "--keys --diff" the --diff
                // is a key list, not our option. The --keys=... form needs no such step.
                if (name == r && !hasValue && i + 1 < argc) argv[out++] = argv[++i];
            }
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= argc) Usage(name + " needs a value");
            value = argv[++i];
        }
        std::string error;
        if (name == "--expect") {
            // The reference is read at once, so a bad --expect stops the run with status 2 before
            // any program starts.
            if (!ReadPng(value, s.expected, error)) Usage("--expect: " + error);
            s.expectPath = value;
        } else if (name == "--tolerance") {
            if (!ParseTolerance(value, s.tolerance)) Usage("--tolerance needs PIXELS[%][,CHANNEL], e.g. 100,8 or 0.5%");
            tolerance = true;
        } else if (name == "--diff") {
            if (!EndsWith(value, ".png")) Usage("--diff needs a file name ending in .png");
            s.diffPath = value;
        } else if (name == "--record") {
            if (!EndsWith(value, ".gif")) Usage("--record needs a file name ending in .gif");
            s.recordPath = value;
        } else {
            s.resultPath = value;
        }
    }
    // Checked after the loop, so --tolerance may come before --expect.
    if ((tolerance || !s.diffPath.empty()) && s.expectPath.empty()) Usage("--tolerance and --diff need --expect");
    argv[out] = nullptr;
    return out;
}

// A variable as tulo-run was started with it: the library in tulo-run itself
// takes TULO_RECORD out of the environment as it loads.
static std::string InitialVariable(const std::string& name) {
    // /proc/self/environ holds the environment as it was at exec, and later setenv or unsetenv
    // calls do not change it. An absent name gives the empty string.
    std::ifstream in("/proc/self/environ", std::ios::binary);
    for (std::string entry; std::getline(in, entry, '\0');) {
        if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
    }
    return "";
}

// --record wins, and TULO_RECORD from the starting environment is used only when it ends in .gif.
// Every TULO_RECORD entry is removed from `environment` in every case, so the program sees only
// the one pointing into our directory, or none.
void AddEnvironment(std::vector<std::string>& environment, const std::string& privateDir) {
    Settings& s = S();
    // Asked for in the environment: recorded as --record would.
    const std::string asked = InitialVariable("TULO_RECORD");
    if (s.recordPath.empty() && EndsWith(asked, ".gif")) s.recordPath = asked;
    for (auto it = environment.begin(); it != environment.end();) {
        if (it->rfind("TULO_RECORD=", 0) == 0) {
            it = environment.erase(it);
        } else {
            ++it;
        }
    }
    if (s.recordPath.empty()) return;
    s.recordDir = privateDir + "-record";
    // On failure the reason becomes a report line and recordDir is cleared. KeepRecordings then
    // does nothing, and the run is not failed for it.
    if (mkdir(s.recordDir.c_str(), 0700) != 0) {
        s.report.push_back("  record:  " + std::string(std::strerror(errno)));
        s.recordDir.clear();
        return;
    }
    std::atexit(RemoveRecordDir);  // also when the program could not be started
    // The library writes window 0 to record.gif here. KeepRecordings also picks up record-N.gif
    // files for other windows.
    environment.push_back("TULO_RECORD=" + s.recordDir + "/record.gif");
}

// Recordings are kept first, so their report lines come before the comparison's. The comparison
// and diff follow, then the result file, which carries the status after the mismatch rule. A
// missing, empty or unreadable picture counts as no-picture.
int Finish(const RunFacts& facts) {
    Settings& s = S();
    int status = facts.status;
    bool cannotWrite = false;
    KeepRecordings(cannotWrite);

    std::string match = "none";
    // Stays zero when nothing is compared, so the result file then shows differing=0 and
    // largest=0.
    Comparison c;
    Picture actual;
    if (!s.expectPath.empty()) {
        std::string error;
        if (facts.picture.empty() || !ReadPng(facts.picture, actual, error)) {
            match = "no-picture";
            s.report.push_back("  expect:  MISMATCH: no picture to compare with " + s.expectPath);
        } else {
            c = Compare(actual, s.expected, s.tolerance);
            match = c.match ? "match" : "mismatch";
            std::string line = "  expect:  " + std::string(c.match ? "match" : "MISMATCH") + " with " + s.expectPath;
            if (!c.sameSize) {
                line += ": " + std::to_string(actual.width) + " x " + std::to_string(actual.height) + " against " +
                        std::to_string(s.expected.width) + " x " + std::to_string(s.expected.height);
            } else {
                line += ": " + std::to_string(c.differing) + " of " + std::to_string(c.total) +
                        " pixels differ (largest channel difference " + std::to_string(c.largest) + ")";
            }
            s.report.push_back(line);
            if (!s.diffPath.empty()) {
                // The diff uses the same channel tolerance as the count, so for pictures of one
                // size its red pixels are exactly the counted ones.
                if (WritePng(s.diffPath, DiffPicture(actual, s.expected, s.tolerance.channel), error)) {
                    s.report.push_back("  diff:    " + s.diffPath);
                } else {
                    s.report.push_back("  diff:    " + error);
                    cannotWrite = true;
                }
            }
        }
        // A stop, a crash or a failure to start says more than the picture.
        const bool ranItsCourse = facts.end == "exited" || facts.end == "waiting";
        // A program that exited with 0 but drew the wrong picture ends with 121. One ended by a
        // timeout or a signal keeps its status, as do 126 and 127.
        if (ranItsCourse && match != "match" && status != 126 && status != 127) status = kMismatch;
    }

    if (!s.resultPath.empty()) {
        std::ostringstream r;
        // One key=value per line. match is none, no-picture, match or mismatch.
        r << "program=" << Escape(facts.program) << "\n"
          << "status=" << status << "\n"
          << "end=" << facts.end << "\n"
          << "seconds=" << Number(facts.seconds) << "\n"
          << "events_fed=" << facts.eventsFed << "\n"
          << "events_total=" << facts.eventsTotal << "\n"
          << "picture=" << Escape(facts.picture) << "\n"
          << "match=" << match << "\n"
          << "differing=" << c.differing << "\n"
          << "largest=" << c.largest << "\n"
          << "stdout_bytes=" << facts.stdoutBytes << "\n"
          << "stderr_bytes=" << facts.stderrBytes << "\n";
        const std::string text = r.str();
        std::string error;
        if (!WriteFile(
                s.resultPath, [&](std::FILE* f) { return std::fputs(text.c_str(), f) >= 0; }, error)) {
            s.report.push_back("  result:  " + error);
            cannotWrite = true;
        }
    }
    // 122 replaces only a success, so 121 or a runner status is kept even when a file could not be
    // written.
    if (cannotWrite && status == 0) status = kCannotWrite;
    return status;
}

void PrintReport() {
    for (const std::string& line : S().report) std::printf("%s\n", line.c_str());
}

}  // namespace grade
