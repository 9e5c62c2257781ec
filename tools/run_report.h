// The report of one run, as tulo-run prints it: how the program ended, how
// long it took, the events it took, its pictures and what it printed.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "run_program.h"

namespace tulo_run {

// The line that says how the run ended ("exited with status 3", "timed out
// after 2 s; stopped" ...).
std::string DescribeEnd(const RunOptions& options, const RunResult& result);

// The whole report, on `out`; `more`, when given, prints its own lines after
// the pictures (grading's), before the program's output.
void PrintReport(const RunOptions& options, const RunResult& result, std::FILE* out,
                 const std::function<void()>& more = nullptr);

}  // namespace tulo_run
