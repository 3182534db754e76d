// What the benchmarks share: a console reporter that also keeps each
// benchmark's time, so that main can print it as a ratio to a baseline
// measured in the same run (absolute times on these machines are noisy).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Keeps the adjusted real time per iteration of every run that measured
// something, under its short name: the registered name, "/" and the
// arguments if any, "_" and the statistic for an aggregate ("fill/8000",
// "preview_tick_median"). Of repetitions, the fastest stands for the
// benchmark: on a shared machine the slower ones measure the neighbours.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool measured = run.run_type == Run::RT_Aggregate ||
                            (run.run_type == Run::RT_Iteration && run.iterations > 0);
      if (!measured || run.error_occurred) continue;
      const std::string name = short_name(run);
      const double t = run.GetAdjustedRealTime();
      const auto it = times_.find(name);
      if (it == times_.end() || t < it->second) times_[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The time kept for `name`, in the benchmark's own unit.
  std::optional<double> time(const std::string& name) const {
    const auto it = times_.find(name);
    if (it == times_.end()) return std::nullopt;
    return it->second;
  }

  // a's time over b's; nothing when either was not measured or b's is not
  // positive.
  std::optional<double> ratio(const std::string& a, const std::string& b) const {
    const std::optional<double> ta = time(a), tb = time(b);
    if (!ta || !tb || *tb <= 0) return std::nullopt;
    return *ta / *tb;
  }

 private:
  static std::string short_name(const Run& run) {
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    if (run.run_type == Run::RT_Aggregate) name += "_" + run.aggregate_name;
    return name;
  }

  std::map<std::string, double> times_;
};

// One line "label  ratio (target <= T) ok|OVER" for a / b; without a target
// (target <= 0) the ratio alone. Nothing when the ratio cannot be had.
inline void print_ratio(const RatioReporter& reporter, const char* label, const std::string& a,
                        const std::string& b, double target = 0) {
  const std::optional<double> ratio = reporter.ratio(a, b);
  if (!ratio) return;
  if (target > 0)
    std::printf("%-44s %6.2fx (target <= %.1fx) %s\n", label, *ratio, target,
                *ratio <= target ? "ok" : "OVER");
  else
    std::printf("%-44s %6.2fx\n", label, *ratio);
}

}  // namespace bench
