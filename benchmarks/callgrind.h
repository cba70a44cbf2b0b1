#pragma once

// Instruction counts, which do not move with where the host puts a program's threads, as times do.
// A program that counts runs itself under callgrind (valgrind, which scripts/setup installs):
//
//   if (callgrind::Counting()) {
//     ...  // Collect each frame's work, then Keep or Drop it.
//     return 0;
//   }
//   const auto least = callgrind::CountInChild();
//
// Only the work that Collect runs is instrumented, and only on the thread that runs it, so the rest
// of the program runs several times faster and other threads' work is not counted.

#include <functional>
#include <map>
#include <string>

namespace benchmarks::callgrind {

// Whether this process runs under callgrind.
bool Counting();

// Runs the work with its instructions counted on the calling thread.
void Collect(const std::function<void()>& work);
// Ends the part of the output that Collect has counted since the last Keep or Drop, under `name`,
// or forgets it.
void Keep(const char* name);
void Drop();

// Runs this program again under callgrind, with one malloc arena, and gives the least count of a
// kept part of each name. With an arena for each thread, the driver's blocks lie differently from
// one process to the next, and a count moved by a tenth between runs; with one, it holds still.
std::map<std::string, double> CountInChild();

// The least count of the parts named `name`; ends the program as failed if there is none.
double LeastCount(const std::map<std::string, double>& least, const char* name);

}  // namespace benchmarks::callgrind
