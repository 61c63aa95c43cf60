// Applying an exclusion list of a few hundred rules to a blocklist of a million names: the
// one-pass filter against the rule-by-rule reference.

#include <benchmark/benchmark.h>

#include <random>

#include "HostsGenerator.h"
#include "RuleByRuleExclusion.h"
#include "exclusion/HostsExclusion.h"

namespace lodestar {
namespace {

const std::vector<std::string>& Lines() {
    return bench::MillionHostsLines();
}

// 200 rules: 60 exact names taken from the list, 50 "*suffix", 40 "prefix*", 30 "*part*" and
// 20 regular expressions.
TExclusionList MakeRules() {
    std::mt19937 random(7);
    const auto& lines = Lines();
    std::uniform_int_distribution<std::size_t> pick(2, lines.size() - 1);
    const auto someName = [&] {
        for (;;) {
            const std::string& line = lines[pick(random)];
            if (line.rfind("0.0.0.0 ", 0) == 0) return line.substr(8, line.find(' ', 8) - 8);
        }
    };
    TExclusionList list;
    for (int i = 0; i < 60; ++i) list.AddExclusion(someName(), eifWildcard);
    for (int i = 0; i < 50; ++i) list.AddExclusion("*" + someName().substr(6), eifWildcard);
    for (int i = 0; i < 40; ++i) list.AddExclusion(someName().substr(0, 7) + "*", eifWildcard);
    for (int i = 0; i < 30; ++i) list.AddExclusion("*" + someName().substr(3, 5) + "*", eifWildcard);
    for (int i = 0; i < 20; ++i) {
        list.AddExclusion("^" + someName().substr(0, 3) + "[a-z0-9]*\\.(com|net)$", eifPcre);
    }
    return list;
}

void Fill(THostsItemList& hosts) {
    for (const auto& line : Lines()) hosts.AddItem(line);
}

template <int (*Process)(THostsItemList&, const TExclusionList&)>
void BM_Exclusion(benchmark::State& state) {
    const TExclusionList rules = MakeRules();
    for (auto _ : state) {
        state.PauseTiming();
        THostsItemList hosts;
        Fill(hosts);
        state.ResumeTiming();
        state.counters["removed"] = Process(hosts, rules);
        state.PauseTiming();
        hosts.ClearAll();
        state.ResumeTiming();
    }
}

int OnePass(THostsItemList& hosts, const TExclusionList& rules) {
    return ProcessExclusionList(hosts, &rules);
}

BENCHMARK(BM_Exclusion<OnePass>)->Name("BM_ExclusionOnePass")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exclusion<bench::ProcessExclusionListRuleByRule>)
    ->Name("BM_ExclusionRuleByRule")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lodestar

BENCHMARK_MAIN();
