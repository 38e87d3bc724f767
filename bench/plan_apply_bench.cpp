// The engine's share of applying a plan to 1,000 cameras: building every
// request, five rounds stepped without waiting, and judging a search that
// found every camera changed. The rounds counter shows one round of ticks
// for all cameras, not one per camera.
#include <cstdio>
#include <string>
#include <vector>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include "plan/plan_apply.h"

namespace velmora {
namespace {

SearchPacket Listed(int k) {
    SearchPacket p = SearchPacket::MakeSearchRequest(0);
    p.setOp(PKT_ANSWER);
    p.setMacAddress(
        {0xAA, 0xBB, 0xCC, 0, static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)});
    p.setAddress(Ipv4Field::kIpAddress, {10, 1, static_cast<std::uint8_t>(k / 250),
                                         static_cast<std::uint8_t>(k % 250 + 1)});
    p.setAddress(Ipv4Field::kNetMask, {255, 255, 0, 0});
    p.setModeFlags(MODE_DHCP);
    return p;
}

void BM_PlanApplyEngine(benchmark::State& state) {
    const int cameras = static_cast<int>(state.range(0));
    std::vector<SearchPacket> listed;
    std::string csv = "mac,ip,dhcp\n";
    for (int k = 0; k < cameras; ++k) {
        listed.push_back(Listed(k));
        char row[80];
        std::snprintf(row, sizeof row, "AA:BB:CC:00:%02X:%02X,10.1.%d.%d,off\n", (k >> 8) & 0xFF,
                      k & 0xFF, 100 + k / 250, k % 250 + 1);
        csv += row;
    }
    const PlanCheck check = CheckPlan(ReadPlan(csv).plan, listed, {});
    std::vector<SearchPacket> after = listed;
    for (int k = 0; k < cameras; ++k) {
        after[static_cast<std::size_t>(k)].setAddress(
            Ipv4Field::kIpAddress, *check.cameras[static_cast<std::size_t>(k)].target.ip);
        after[static_cast<std::size_t>(k)].setModeFlags(0);
    }
    std::size_t sent = 0;
    int rounds = 0;
    for (auto _ : state) {
        PlanApply apply(
            [&](const SearchPacket&, CardIndex) -> TransportError {
                ++sent;
                return std::nullopt;
            },
            {});
        apply.Start(check);
        while (apply.sending()) {
            apply.OnTick();
        }
        rounds = apply.roundsSent();
        const std::vector<PlanVerdict> verdicts = apply.Verify(after);
        for (const PlanVerdict& verdict : verdicts) {
            if (!verdict.outcome.verified()) {
                state.SkipWithError("a camera was not verified");
                return;
            }
        }
    }
    state.counters["rounds"] = rounds;
    state.counters["requests_per_round"] =
        static_cast<double>(sent) / static_cast<double>(state.iterations()) / rounds;
}
BENCHMARK(BM_PlanApplyEngine)->Arg(1)->Arg(1'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
