// tulo-run: runs a TULO program without a screen, feeds it keys and clicks
// each time it waits for input, keeps the final picture of every window, and
// reports how the program ended, how long it took and what it printed.
//
//   tulo-run [OPTIONS] PROGRAM [ARGS...] [OPTIONS] [-- ARGS...]
//
// This file reads the command line and prints the report; one run of the
// program is RunProgram (run_program.h), the report PrintReport
// (run_report.h).
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "automation_internal.h"
#include "grade.h"
#include "run_program.h"
#include "run_report.h"

namespace {

using tulo_run::kUsage;
using tulo_run::RunOptions;
using tulo_run::ScriptPart;

// Printed by --help, followed by grading's usage text. The exit statuses it lists are
// kPictureNotSaved, kTimedOut, kStillWaiting, kCannotRun, kNotFound and kUsage of run_program.h.
const char* const kUsageText =
    "usage: tulo-run [OPTIONS] PROGRAM [ARGS...] [OPTIONS] [-- ARGS...]\n"
    "Runs a TULO program without a screen, gives it the next event each time it is ready for input,\n"
    "saves the final picture of every window and reports how it ended and what it printed.\n"
    "  --keys \"KEYS\"        keys pressed, e.g. \"a b Up F1 Return shift+a\" (tulo-run --list-keys)\n"
    "  --click X,Y          a left click at the window's point (X, Y); may be repeated\n"
    "  --events \"SCRIPT\"    any events: keys, click:X,Y, rclick:X,Y, mclick:X,Y, dblclick:X,Y,\n"
    "                       move:X,Y, drag:X1,Y1,X2,Y2, text:WORD, wait:MS, shot:NAME.png\n"
    "  --events-file FILE   a script read from FILE as it is played, of any length\n"
    "                       (--keys, --click, --events and --events-file play in the order given)\n"
    "  --shot FILE.png      the final picture of window 0 (window N: FILE-N.png); default PROGRAM.png\n"
    "  --timeout S          stop the program after S seconds (default 30)\n"
    "  --settle S           a program still polling for input S seconds after the last event is\n"
    "                       stopped (default 2); one that blocks in getch is stopped at once\n"
    "  --stdin FILE         the program's standard input (default: empty)\n"
    "  --list-keys          the key names scripts accept;  --version;  --help\n"
    "An event is given when the program has taken the last one (or waited, or polled all its queues\n"
    "once without taking it). An animation that runs until a key is pressed ends with a key after a\n"
    "while:  tulo-run ./anim --events \"wait:1000 q\"\n"
    "Options after PROGRAM belong to tulo-run; arguments after -- all go to the program.\n"
    "Exit status: the program's own; 128+N when signal N ended it; 123 a picture could not be saved;\n"
    "124 timed out; 125 still waiting for input after the last event (blocked in getch, or polling\n"
    "after the settle time); 126 could not be started; 127 not found; 2 wrong usage.\n";

// Exits with kUsage (2) and never returns, so a call in a switch case needs no break after it.
[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "tulo-run: %s\n(tulo-run --help lists the options)\n", message.c_str());
    std::exit(kUsage);
}

// Each name is printed with a space before it, and a line breaks once its length passes 90
// columns. Each line of names starts with two spaces: one at the line's start and one before its
// first name.
void ListKeys() {
    std::printf("Keys a script presses (names compared without regard to case):\n");
    std::printf("  a character: a  Z  7  +  :  (key:: is the colon key)  and any other single character\n");
    std::printf("  F1 .. F12\n");
    int column = 0;
    for (const std::string& name : tulo::automation::KeyNames()) {
        if (column == 0) std::printf(" ");
        std::printf(" %s", name.c_str());
        column += static_cast<int>(name.size()) + 1;
        if (column > 90) {
            std::printf("\n");
            column = 0;
        }
    }
    if (column != 0) std::printf("\n");
    std::printf("Modifiers before a key: ctrl+  control+  shift+  alt+   (shift+a types A, shift+1 types !)\n");
    std::printf("Other events: text:WORD click:X,Y rclick:X,Y mclick:X,Y dblclick:X,Y move:X,Y\n");
    std::printf("              drag:X1,Y1,X2,Y2 wait:MS shot:NAME.png\n");
}

// Case is ignored, so A.PNG passes. The length must be above 4, so ".png" alone is refused.
// ShotName cuts these last four characters to put -N before them.
bool EndsWithPng(const std::string& s) {
    return s.size() > 4 && strcasecmp(s.c_str() + s.size() - 4, ".png") == 0;
}

// Parts keep command-line order, which is the order RunProgram plays them in.
void AddEvents(RunOptions& o, const std::string& events) {
    o.script.push_back(ScriptPart{false, events});
}

// Known options count before and after PROGRAM. An unknown "--x" is an error before PROGRAM and an
// argument of the program after it. --list-keys and --version act only before PROGRAM. --help acts
// anywhere.
RunOptions ParseOptions(int argc, char** argv) {
    RunOptions o;
    bool programSeen = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Everything after "--" goes to the program, even words that look like options. The first
        // of them is PROGRAM when none was seen yet.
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
        // Checked before the program test, so "tulo-run ./anim --help" prints the usage instead of
        // passing --help on.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsageText, stdout);
            std::fputs(grade::kUsageText, stdout);
            std::exit(0);
        }
        if (arg == "--list-keys" && !programSeen) {
            ListKeys();
            std::exit(0);
        }
        if (arg == "--version" && !programSeen) {
            std::printf("tulo-run %s\n", TULO_RUN_VERSION);
            std::exit(0);
        }
        std::string name = arg, value;
        bool hasValue = false;
        // The "--name=value" form splits at the first '='. The whole argument still appears in the
        // unknown-option message, e.g. "--tmeout=5".
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            name = arg.substr(0, arg.find('='));
            value = arg.substr(arg.find('=') + 1);
            hasValue = true;
        }
        const bool known = name == "--keys" || name == "--click" || name == "--events" || name == "--shot" ||
                           name == "--timeout" || name == "--stdin" || name == "--events-file" || name == "--settle";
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
        // Without '=', the next argument is the value, even when it starts with "--". At the end
        // of the command line this is an error.
        if (!hasValue) {
            if (i + 1 >= argc) UsageError(name + " needs a value");
            value = argv[++i];
        }
        // With "a click:1,2 KEY:b" the words become "key:a key:click:1,2 KEY:b". A word already
        // starting with key:, in any case, is kept as it is.
        if (name == "--keys") {
            // Each word is a key: "key:" keeps a word such as "click:1,2" from being read as a click.
            std::string words;
            const char* p = value.c_str();
            while (*p) {
                while (*p && std::strchr(" \t\n", *p)) ++p;
                const char* start = p;
                while (*p && !std::strchr(" \t\n", *p)) ++p;
                // Only reached at the string's end after trailing blanks; the outer loop then
                // stops.
                if (p == start) continue;
                const std::string word(start, p);
                if (!words.empty()) words += ' ';
                words += strncasecmp(word.c_str(), "key:", 4) == 0 ? word : "key:" + word;
            }
            AddEvents(o, words);
        } else if (name == "--click") {
            // "--click 10,20" becomes "click:10,20". The coordinates are not checked here:
            // CheckScript reads every event before the program starts and reports a bad one as a
            // script error.
            AddEvents(o, "click:" + value);
        } else if (name == "--events") {
            AddEvents(o, value);
        } else if (name == "--shot") {
            // The file is written only after the run; a name without .png is refused now.
            if (!EndsWithPng(value)) UsageError("--shot needs a file name ending in .png");
            o.shot = value;
        } else if (name == "--timeout") {
            char* end = nullptr;
            // The whole value must be a number, e.g. "1.5". !(x > 0) also refuses NaN, and the
            // limit is one day in seconds.
            o.timeoutSeconds = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !(o.timeoutSeconds > 0) || o.timeoutSeconds > 86400) {
                UsageError("--timeout needs a number of seconds");
            }
        } else if (name == "--events-file") {
            o.script.push_back(ScriptPart{true, value});
        } else if (name == "--settle") {
            char* end = nullptr;
            o.settleSeconds = std::strtod(value.c_str(), &end);
            // Unlike --timeout, 0 is allowed: a program still polling is then stopped at the first
            // check after its last event.
            if (end == value.c_str() || *end != '\0' || !(o.settleSeconds >= 0) || o.settleSeconds > 86400) {
                UsageError("--settle needs a number of seconds");
            }
        } else if (name == "--stdin") {
            // Not opened here; RunProgram opens it, and a failure ends the run as CannotRun with
            // status 126.
            o.stdinPath = value;
        }
    }
    if (!programSeen) UsageError("no program given");
    return o;
}

// "./games/anim" gives "anim", so the default picture is anim.png in the current directory, not
// beside the program.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ParseOptions sees only the first argc arguments that grade::TakeOptions returns.
int main(int argc, char** argv) {
    argc = grade::TakeOptions(argc, argv);
    RunOptions o = ParseOptions(argc, argv);
    if (o.shot.empty()) o.shot = BaseName(o.program) + ".png";
    // RunProgram calls this last on the program's environment, with the private directory that is
    // removed after the run.
    o.addEnvironment = grade::AddEnvironment;
    const tulo_run::RunResult r = tulo_run::RunProgram(o);
    using End = tulo_run::RunResult::End;
    // A script error exits with 2 through UsageError. A program that could not start prints its
    // message and returns 126 or 127. Neither case prints a report or reaches grading.
    switch (r.end) {
        case End::ScriptError:
            UsageError(r.message);
        case End::CannotRun:
        case End::NotFound:
            std::fprintf(stderr, "tulo-run: %s\n", r.message.c_str());
            return r.status;
        default:
            break;
    }
    grade::RunFacts facts;
    facts.program = o.program;
    // Waiting and Polling both count as "waiting". An Exited run counts as "signal" when a signal
    // ended it.
    facts.end = r.end == End::Waiting || r.end == End::Polling ? "waiting"
                : r.end == End::TimedOut                       ? "timeout"
                : r.signal != 0                                ? "signal"
                                                               : "exited";
    facts.status = r.status;
    facts.seconds = r.seconds;
    facts.eventsFed = static_cast<int>(r.eventsFed);
    facts.eventsTotal = static_cast<int>(r.eventsTotal);
    // The path of window 0's picture, empty when it was not saved.
    for (const tulo_run::Picture& p : r.pictures) {
        if (p.window == 0) facts.picture = p.path;
    }
    facts.stdoutBytes = r.out.total;
    facts.stderrBytes = r.err.total;
    // The exit status is what grade::Finish returns, which is then printed after.
    // grade::PrintReport is passed as `more`, so its lines sit between the pictures and the
    // program's output.
    const int status = grade::Finish(facts);
    tulo_run::PrintReport(o, r, stdout, grade::PrintReport);
    return status;
}
