// One run of one TULO program without a screen, as a call: RunOptions in,
// RunResult out. tulo-run's command line (tulo_run.cpp) and its report
// (run_report.cpp) sit around it; other parts of the tool (grading, batches)
// call RunProgram the same way and read what it returns.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tulo_run {

// The exit statuses of tulo-run itself, beside the program's own.
inline constexpr int kUsage = 2;
inline constexpr int kPictureNotSaved = 123;  // the program ran, a picture could not be written
inline constexpr int kTimedOut = 124;
inline constexpr int kStillWaiting = 125;
inline constexpr int kCannotRun = 126;
inline constexpr int kNotFound = 127;

// Where a part of the event script comes from: text given on the command
// line, or a file read as it is played (any length).
struct ScriptPart {
    bool isFile = false;
    std::string text;  // the script, or the file's name
};

struct RunOptions {
    std::string program;             // found through PATH when it has no '/'
    std::vector<std::string> args;   // after the program's name
    std::vector<ScriptPart> script;  // played in order
    // The final pictures: window 0 as `shot`, window N as shot-N.png. Empty:
    // none written (RunResult::pictures still holds them).
    std::string shot;
    std::string stdinPath = "/dev/null";
    std::string workingDirectory;  // empty: tulo-run's own; `shot:` events write there too
    double timeoutSeconds = 30;
    // How long a program that polls for input may go on after the script is
    // used up (an animation that runs until a key is pressed), in seconds.
    double settleSeconds = 2;
    std::vector<std::string> environment;  // NAME=VALUE added for the program
    // Called last on the program's environment, with the run's private folder
    // (removed after the run), for settings of other parts of the tool.
    std::function<void(std::vector<std::string>& environment, const std::string& privateDir)> addEnvironment;
};

// The picture of one window, as the program left it.
struct Picture {
    int window = 0;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom
    std::string path;                   // where it was saved; empty: not asked for or not saved
    std::string error;                  // why it could not be saved; empty: saved or not asked for
};

// A picture taken by a `shot:NAME.png` event of the script.
struct ScriptShot {
    std::string path;
    std::string error;  // empty: written
};

struct Output {
    std::string kept;  // the first kOutputLimit bytes
    std::size_t total = 0;
};
inline constexpr std::size_t kOutputLimit = 1 << 20;

struct RunResult {
    enum class End {
        Exited,       // the program ended by itself (exitCode) or by a signal (signal)
        Waiting,      // blocked for input after the last event: stopped
        Polling,      // still polling for input the settle time after the last event: stopped
        TimedOut,     // out of time: stopped
        CannotRun,    // not started: message
        NotFound,     // not started: message
        ScriptError,  // the script could not be read: message
    };
    End end = End::CannotRun;
    int exitCode = 0;  // End::Exited without a signal
    int signal = 0;    // End::Exited by a signal
    int status = 0;    // tulo-run's exit status for this run
    std::string message;
    double seconds = 0;
    std::uint64_t eventsFed = 0;
    std::uint64_t eventsTotal = 0;
    std::vector<Picture> pictures;  // by window id
    std::vector<ScriptShot> shots;
    Output out, err;
};

// Counts the events of the script and checks that each reads; false with
// `error` naming the first that does not (or a file that cannot be read).
bool CheckScript(const std::vector<ScriptPart>& script, std::uint64_t& events, std::string& error);

// Runs the program once, as described at the top of tulo_run.cpp; never
// throws, never exits.
RunResult RunProgram(const RunOptions& options);

// The name of window `id`'s picture for `shot`: shot itself for window 0,
// NAME-<id>.png for the others.
std::string ShotName(const std::string& shot, int id);

// Every file tulo-run's single run writes, through the platform's safe
// writer: `write` fills a new file beside `path` (through a symbolic link:
// beside the file it names), which then replaces it by rename, so that a
// reader never sees half a file; anything that is not a regular file is never
// replaced. False with the reason in `error`.
bool WriteFile(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& error);
// Pixels (0x00RRGGBB, rows top to bottom) as a PNG file, through WriteFile.
bool WritePng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height,
              std::string& error);

}  // namespace tulo_run
