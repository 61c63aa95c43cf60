/*
 * Records each benchmark run's time per iteration and its counters as Google Benchmark reports
 * them, then checks target figures against that record. TTargetReporter fills a TMeasured while
 * still printing the usual console report. TimeOf, CounterOf, Fixed, Sum and Times build TFigure
 * closures that read or combine those values only when called, so a bound can rest on another
 * benchmark of the same run. RunBenchmarksWithTargets therefore runs every benchmark first and
 * evaluates the figures afterwards.
 */
#include "BenchTargets.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace lodestar::bench {
namespace {

// The console's report, remembered for the targets.
class TTargetReporter final : public benchmark::ConsoleReporter {
  public:
    explicit TTargetReporter(TMeasured& AMeasured) : FMeasured(AMeasured) {}

    void ReportRuns(const std::vector<Run>& ARuns) override {
        for (const Run& run : ARuns) {
            // Only plain iteration runs that finished without error are kept; aggregate rows are
            // skipped, and iterations of 0 would divide by zero below.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            std::map<std::string, double> counters;
            for (const auto& [name, counter] : run.counters) counters[name] = counter.value;
            // The accumulated real time is in seconds over all iterations, so 2.4 s over 12
            // iterations is stored as 200 ms.
            FMeasured.Add(run.benchmark_name(), run.real_accumulated_time * 1000 / static_cast<double>(run.iterations),
                          std::move(counters));
        }
        // Passing the runs on keeps the console output unchanged.
        ConsoleReporter::ReportRuns(ARuns);
    }

  private:
    TMeasured& FMeasured;
};

template <typename T>
std::optional<T> Find(const std::map<std::string, T>& AMap, const std::string& AKey) {
    const auto found = AMap.find(AKey);
    if (found == AMap.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::optional<double> TMeasured::Milliseconds(const std::string& AName) const {
    return Find(FMilliseconds, AName);
}

std::optional<double> TMeasured::Counter(const std::string& AName, const std::string& ACounter) const {
    const auto counters = Find(FCounters, AName);
    // A benchmark that did not run and a counter it did not set both give nothing.
    return counters ? Find(*counters, ACounter) : std::nullopt;
}

void TMeasured::Add(const std::string& AName, double AMilliseconds, std::map<std::string, double> ACounters) {
    // A second run under the same name replaces the first's time and counters.
    FMilliseconds[AName] = AMilliseconds;
    FCounters[AName] = std::move(ACounters);
}

TFigure TimeOf(std::string AName) {
    return [name = std::move(AName)](const TMeasured& AMeasured) { return AMeasured.Milliseconds(name); };
}

TFigure CounterOf(std::string AName, std::string ACounter) {
    return [name = std::move(AName), counter = std::move(ACounter)](const TMeasured& AMeasured) {
        return AMeasured.Counter(name, counter);
    };
}

TFigure Fixed(double AValue) {
    return [AValue](const TMeasured&) -> std::optional<double> { return AValue; };
}

TFigure Sum(TFigure AFirst, TFigure ASecond) {
    return [=](const TMeasured& AMeasured) -> std::optional<double> {
        const auto first = AFirst(AMeasured);
        const auto second = ASecond(AMeasured);
        // One missing side makes the sum missing, so its target is left out rather than printed
        // with a partial bound.
        if (!first || !second) return std::nullopt;
        return *first + *second;
    };
}

TFigure Times(double AFactor, TFigure AFigure) {
    return [=](const TMeasured& AMeasured) -> std::optional<double> {
        const auto figure = AFigure(AMeasured);
        if (!figure) return std::nullopt;
        return AFactor * *figure;
    };
}

int RunBenchmarksWithTargets(int argc, char** argv, const std::vector<TTarget>& ATargets) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TMeasured measured;
    TTargetReporter reporter(measured);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("Targets (this run; a bound made of other figures is measured in the same run):\n");
    for (const TTarget& target : ATargets) {
        const auto value = target.Value(measured);
        const auto bound = target.Bound(measured);
        // A target whose benchmark was filtered out or failed is skipped without a line.
        if (!value || !bound) continue;
        std::printf("  %-58s %9.1f %s <= %9.1f %s (%s): %s\n", target.Figure.c_str(), *value, target.Unit.c_str(),
                    *bound, target.Unit.c_str(), target.Limit.c_str(), *value <= *bound ? "met" : "MISSED");
    }
    // The result is 0 even when a target is MISSED; only unrecognized arguments give 1.
    return 0;
}

}  // namespace lodestar::bench
