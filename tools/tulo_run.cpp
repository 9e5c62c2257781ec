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

#include "run_program.h"
#include "run_report.h"

namespace {

using tulo_run::kUsage;
using tulo_run::RunOptions;
using tulo_run::ScriptPart;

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

[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "tulo-run: %s\n%s", message.c_str(), kUsageText);
    std::exit(kUsage);
}

bool EndsWithPng(const std::string& s) {
    return s.size() > 4 && strcasecmp(s.c_str() + s.size() - 4, ".png") == 0;
}

void AddEvents(RunOptions& o, const std::string& events) {
    o.script.push_back(ScriptPart{false, events});
}

RunOptions ParseOptions(int argc, char** argv) {
    RunOptions o;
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
            o.timeoutSeconds = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !(o.timeoutSeconds > 0) || o.timeoutSeconds > 86400) {
                UsageError("--timeout needs a number of seconds");
            }
        } else if (name == "--stdin") {
            o.stdinPath = value;
        }
    }
    if (!programSeen) UsageError("no program given");
    return o;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    RunOptions o = ParseOptions(argc, argv);
    if (o.shot.empty()) o.shot = BaseName(o.program) + ".png";
    const tulo_run::RunResult r = tulo_run::RunProgram(o);
    switch (r.end) {
        case tulo_run::RunResult::End::ScriptError:
            UsageError(r.message);
        case tulo_run::RunResult::End::CannotRun:
        case tulo_run::RunResult::End::NotFound:
            std::fprintf(stderr, "tulo-run: %s\n", r.message.c_str());
            return r.status;
        default:
            break;
    }
    tulo_run::PrintReport(o, r, stdout);
    return r.status;
}
