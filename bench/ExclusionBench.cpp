// Applying an exclusion list of a few hundred rules to a blocklist of a million names: the
// one-pass filter against the rule-by-rule reference.

#include <benchmark/benchmark.h>

#include "HostsGenerator.h"
#include "RuleByRuleExclusion.h"
#include "exclusion/HostsExclusion.h"

namespace lodestar {
namespace {

const std::vector<std::string>& Lines() {
    return bench::MillionHostsLines();
}

// The 200 rules of the whole-program merge benchmark, drawn from the million-line list.
TExclusionList MakeRules() {
    TExclusionList list;
    for (const std::string& rule : bench::GenerateExclusionRules(Lines())) {
        if (rule.front() == '/') {
            list.AddExclusion(rule.substr(1, rule.size() - 2), eifPcre);
        } else {
            list.AddExclusion(rule, eifWildcard);
        }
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
