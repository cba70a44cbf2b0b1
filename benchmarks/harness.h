#pragma once

// A benchmark is a program with a main of its own. It measures our code and a baseline, and prints
// one row for the pair with Report. Use benchmark::DoNotOptimize to keep results alive.

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace benchmarks {

// Seconds for one call of something quick, which is called for as long as a steady figure takes.
double SecondsPerCall(const std::function<void()>& work);

// Seconds for the fastest of a few runs of something slow. `prepare` runs before each, untimed.
double BestSeconds(int runs, const std::function<void()>& work,
                   const std::function<void()>& prepare = {});

enum class Unit { kSeconds, kBytes, kCount };

// Prints "name ours baseline ratio limit". Without a limit, the row only reports.
void Report(std::string_view name, double ours, double baseline, std::optional<double> limit,
            Unit unit = Unit::kSeconds);

// Ends the benchmark as failed unless the condition holds: a wrong result has no speed.
void Require(bool condition, std::string_view what);

// Runs a baseline made of shell commands; it must succeed.
void RunShell(const std::string& command);

}  // namespace benchmarks
