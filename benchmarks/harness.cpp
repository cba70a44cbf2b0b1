/*
 * Times callables in two ways and prints the figures as rows. SecondsPerCall registers its
 * callable with Google Benchmark, runs it through a reporter that keeps one number, and empties
 * the registry again; BestSeconds runs a loop of its own on a steady clock. Report only marks a
 * ratio over its limit and lets the program go on, whereas Require, and RunShell through it, end
 * the process.
 */
#include "benchmarks/harness.h"

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

namespace benchmarks {
namespace {

constexpr int kRepetitions = 5;
constexpr double kSecondsPerRepetition = 0.2;

// Keeps the fastest repetition, the one least disturbed by the rest of the machine.
class FastestRun : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Repetitions also yield aggregate runs such as the standard deviation, which is smaller
      // than a real time and would win the minimum.
      if (run.run_type != Run::RT_Iteration) continue;
      // The accumulated time covers all iterations: 0.2 s over 1,000 of them is 200 us a call.
      seconds = std::min(seconds, run.real_accumulated_time / run.iterations);
    }
  }

  double seconds = std::numeric_limits<double>::infinity();
};

std::string Format(double value, Unit unit) {
  if (unit == Unit::kCount) return fmt::format("{:.4g}", value);
  if (unit == Unit::kBytes) return fmt::format("{:.1f}MiB", value / (1 << 20));
  // 0.0025 is below 1 as seconds, so it becomes 2.5 and prints as "2.50ms".
  for (const char* suffix : {"s", "ms", "us"}) {
    if (value >= 1) return fmt::format("{:.2f}{}", value, suffix);
    value *= 1000;
  }
  return fmt::format("{:.2f}ns", value);
}

}  // namespace

double SecondsPerCall(const std::function<void()>& work) {
  const auto loop = [&](benchmark::State& state) {
    while (state.KeepRunning()) work();
  };
  benchmark::RegisterBenchmark("work", loop)
      ->UseRealTime()
      ->MinTime(kSecondsPerRepetition)
      ->Repetitions(kRepetitions);
  FastestRun fastest;
  benchmark::RunSpecifiedBenchmarks(&fastest, "work");
  // The registry is global and `loop` refers to this call's `work`, so an entry left behind would
  // run again, with a dead reference, under the next call's "work" filter.
  benchmark::ClearRegisteredBenchmarks();
  return fastest.seconds;
}

double BestSeconds(int runs, const std::function<void()>& work,
                   const std::function<void()>& prepare) {
  std::chrono::duration<double> best = std::chrono::duration<double>::max();
  for (int run = 0; run < runs; ++run) {
    if (prepare) prepare();
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min<std::chrono::duration<double>>(best, std::chrono::steady_clock::now() - start);
  }
  return best.count();
}

void Report(std::string_view name, double ours, double baseline, std::optional<double> limit,
            Unit unit) {
  const double ratio = ours / baseline;
  fmt::print("{:<28} {:>12} {:>12} {:>7.2f} {:>7}{}\n", name, Format(ours, unit),
             Format(baseline, unit), ratio, limit ? fmt::format("{:.2f}", *limit) : "-",
             limit && ratio > *limit ? "  over" : "");
  std::fflush(stdout);
}

void Require(bool condition, std::string_view what) {
  if (condition) return;
  fmt::print(stderr, "failed: {}\n", what);
  std::exit(EXIT_FAILURE);
}

void RunShell(const std::string& command) {
  Require(std::system(command.c_str()) == 0, command);
}

}  // namespace benchmarks
