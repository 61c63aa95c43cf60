#pragma once
// A benchmark program's promises: after its runs, each figure is printed beside its limit, both
// taken from this same run, so that a comparison with another benchmark holds on a busy machine.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lodestar::bench {

// What this run measured, by a benchmark's full name ("BM_RestoreBackup/1").
class TMeasured {
  public:
    // The real (or manual) time of one iteration.
    std::optional<double> Milliseconds(const std::string& AName) const;
    std::optional<double> Counter(const std::string& AName, const std::string& ACounter) const;

    void Add(const std::string& AName, double AMilliseconds, std::map<std::string, double> ACounters);

  private:
    std::map<std::string, double> FMilliseconds;
    std::map<std::string, std::map<std::string, double>> FCounters;
};

// A number of this run; nothing when a benchmark it needs did not run.
using TFigure = std::function<std::optional<double>(const TMeasured&)>;

TFigure TimeOf(std::string AName);
TFigure CounterOf(std::string AName, std::string ACounter);
TFigure Fixed(double AValue);
TFigure Sum(TFigure AFirst, TFigure ASecond);
TFigure Times(double AFactor, TFigure AFigure);

struct TTarget {
    std::string Figure;  // "restore a compressed backup"
    std::string Limit;   // how the bound is made: "1.15 x bare ZIP write"
    std::string Unit;    // of both numbers: "ms", "MB"
    TFigure Value;
    TFigure Bound;
};

// Runs the benchmarks the command line selects, then prints every target whose figures were
// measured, "met" or "MISSED"; the exit code does not depend on them.
int RunBenchmarksWithTargets(int argc, char** argv, const std::vector<TTarget>& ATargets);

}  // namespace lodestar::bench
