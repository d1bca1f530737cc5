// The console reporter of a benchmark program that prints ratios at its end: it keeps
// each benchmark's processor time per iteration (the median of its repetitions when
// there are several, else its one run), in the unit the benchmarks report times in,
// multiplied by `scale`.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(double scale = 1.0) : scale_(scale) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.iterations <= 0 || r.error_occurred) continue;
      const double time = r.GetAdjustedCPUTime() * scale_;
      if (r.run_type == Run::RT_Iteration) times_[r.run_name.function_name] = time;
      else if (r.aggregate_name == "median") medians_[r.run_name.function_name] = time;
    }
  }
  double Time(const std::string& name) const {
    if (const auto m = medians_.find(name); m != medians_.end()) return m->second;
    const auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }

 private:
  double scale_;
  std::map<std::string, double> times_, medians_;
};

}  // namespace bench
