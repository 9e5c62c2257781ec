// The report of one run (run_report.h).
#include "run_report.h"

#include <signal.h>

#include <cstring>

namespace tulo_run {
namespace {

std::string SignalName(int sig) {
    const char* name = sigabbrev_np(sig);
    return name ? std::string("SIG") + name : std::to_string(sig);
}

std::string Seconds(double s) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

void PrintOutput(const char* title, const Output& s, std::FILE* out) {
    std::fprintf(out, "--- %s (%zu bytes%s)\n", title, s.total,
                 s.total > s.kept.size() ? ", the first 1 MiB shown" : "");
    std::fwrite(s.kept.data(), 1, s.kept.size(), out);
    if (!s.kept.empty() && s.kept.back() != '\n') std::fprintf(out, "\n");
}

}  // namespace

std::string DescribeEnd(const RunOptions& o, const RunResult& r) {
    switch (r.end) {
        case RunResult::End::Waiting:
            return "still waiting for input after the last event; stopped";
        case RunResult::End::Polling:
            return "still polling for input " + Seconds(o.settleSeconds) + " s after the last event; stopped";
        case RunResult::End::TimedOut:
            return "timed out after " + Seconds(o.timeoutSeconds) + " s; stopped";
        case RunResult::End::Exited:
            if (r.signal != 0) {
                return "ended by signal " + std::to_string(r.signal) + " (" + SignalName(r.signal) + ")";
            }
            return "exited with status " + std::to_string(r.exitCode);
        case RunResult::End::CannotRun:
        case RunResult::End::NotFound:
        case RunResult::End::ScriptError:
            return r.message;
    }
    return r.message;
}

void PrintReport(const RunOptions& o, const RunResult& r, std::FILE* out, const std::function<void()>& more) {
    std::fprintf(out, "tulo-run: %s\n", o.program.c_str());
    std::fprintf(out, "  status:  %s\n", DescribeEnd(o, r).c_str());
    std::fprintf(out, "  time:    %.2f s\n", r.seconds);
    std::fprintf(out, "  events:  %llu of %llu fed%s\n", static_cast<unsigned long long>(r.eventsFed),
                 static_cast<unsigned long long>(r.eventsTotal),
                 r.eventsFed < r.eventsTotal && r.end == RunResult::End::Exited
                     ? " (the program ended before it was ready for the rest)"
                     : "");
    if (r.pictures.empty()) std::fprintf(out, "  picture: none (no window was open)\n");
    for (const Picture& p : r.pictures) {
        if (!p.error.empty()) {
            std::fprintf(out, "  picture: window %d: %s\n", p.window, p.error.c_str());
        } else if (!p.path.empty()) {
            std::fprintf(out, "  picture: %s (window %d, %d x %d)\n", p.path.c_str(), p.window, p.width, p.height);
        } else {
            std::fprintf(out, "  picture: window %d, %d x %d (not saved)\n", p.window, p.width, p.height);
        }
    }
    for (const ScriptShot& s : r.shots) {
        if (s.error.empty()) {
            std::fprintf(out, "  shot:    %s\n", s.path.c_str());
        } else {
            std::fprintf(out, "  shot:    %s\n", s.error.c_str());
        }
    }
    if (more) {
        std::fflush(out);
        more();
        std::fflush(stdout);
    }
    PrintOutput("standard output", r.out, out);
    PrintOutput("standard error", r.err, out);
    std::fflush(out);
}

}  // namespace tulo_run
