// What tulo-run offers a grader beside running one program: comparing its
// final picture with a reference (--expect, --tolerance, --diff), recording
// what its windows showed (--record), a machine-readable result (--result),
// and batch mode (--batch), which runs many programs by starting tulo-run
// once per program.
//
// The runner calls in at three places: TakeOptions before it reads its own
// options (it takes the options named here out of the argument list, or runs
// a whole batch), AddEnvironment when it builds the program's environment,
// and Finish/PrintReport once the program ended and its pictures were kept.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace grade {

// Statuses of tulo-run beside those of the runner itself (2, 124 to 127).
constexpr int kMismatch = 121;     // the picture differs from --expect, or there is none
constexpr int kCannotWrite = 122;  // --diff, --record or --result could not be written
constexpr int kBatchFailed = 1;    // batch mode: some program did not pass

// A picture as 0x00RRGGBB pixels, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Reads a PNG file of any kind (palette, grey, 16-bit, alpha dropped). False,
// with `error` saying why, for anything else or a picture over 100 M pixels.
bool ReadPng(const std::string& path, Picture& picture, std::string& error);
// Writes an 8-bit RGB PNG safely (see WriteFile). False, with `error`.
bool WritePng(const std::string& path, const Picture& picture, std::string& error);
// Every file tulo-run writes goes through here, and from here through the
// platform's safe writer: a new file beside `path`, renamed over it once
// `write` succeeded; a symbolic link is followed and its target replaced; a
// target that is not a regular file is written into or refused, never replaced.
bool WriteFile(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& error);

// How far two pictures may differ and still match.
struct Tolerance {
    double pixels = 0;     // pixels that may differ: a count, or a share of all when `percent`
    bool percent = false;  // `pixels` is a percentage of the reference's pixels
    int channel = 0;       // a pixel differs only where a channel differs by more than this (0..255)
};
// "N", "N%" or either followed by ",C". False for anything else.
bool ParseTolerance(const std::string& text, Tolerance& tolerance);

struct Comparison {
    bool sameSize = false;
    std::uint64_t differing = 0;  // pixels that differ (all of them when the sizes differ)
    std::uint64_t total = 0;      // pixels of the larger picture's area
    int largest = 0;              // the largest channel difference seen
    bool match = false;
};
Comparison Compare(const Picture& actual, const Picture& expected, const Tolerance& tolerance);
// The reference dimmed to a third where the pictures agree, bright red where
// they differ; as large as both together, what only one of them covers counts
// as differing.
Picture DiffPicture(const Picture& actual, const Picture& expected, int channel);

// What the runner knows once the program ended.
struct RunFacts {
    std::string program;
    std::string end;  // exited, signal, timeout, waiting
    int status = 0;   // tulo-run's exit status so far
    double seconds = 0;
    int eventsFed = 0;
    int eventsTotal = 0;
    std::string picture;  // window 0's picture as kept, or empty
    std::size_t stdoutBytes = 0;
    std::size_t stderrBytes = 0;
};

// Called first thing in main: takes --expect, --tolerance, --diff, --record
// and --result out of argv (before PROGRAM or after it, not after --), and
// returns the new argc. With --batch it runs the batch and exits instead.
// Wrong use ends the process with status 2 and a message.
int TakeOptions(int argc, char** argv);
// Adds what the program's environment needs (TULO_RECORD), replacing the
// caller's entry of that name. `privateDir` is the runner's own directory.
void AddEnvironment(std::vector<std::string>& environment, const std::string& privateDir);
// Grades the run: compares, writes the diff, keeps the recordings, writes the
// result file, and returns tulo-run's exit status.
int Finish(const RunFacts& facts);
// The report lines of Finish, printed after the runner's picture lines.
void PrintReport();
// The lines of --help about the options above.
extern const char* const kUsageText;

// Batch mode (batch.cpp): runs every entry of a manifest, or every program of
// a folder, with tulo-run itself, and returns its exit status.
int RunBatch(const std::vector<std::string>& arguments);

}  // namespace grade
