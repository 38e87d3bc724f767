// The work of a plan check after the search: 5,000 planned cameras against
// 5,000 listed ones, from the file text to the list of changes, and the
// request building that apply adds on top.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "plan/plan_check.h"
#include "plan/plan_requests.h"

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
    p.setAddress(Ipv4Field::kGateway, {10, 1, 255, 254});
    p.setModeFlags(k % 3 == 0 ? MODE_DHCP : 0u);
    return p;
}

std::vector<SearchPacket> ListedCameras(int cameras) {
    std::vector<SearchPacket> listed;
    for (int k = 0; k < cameras; ++k) {
        listed.push_back(Listed(k));
    }
    return listed;
}

// Every camera moves to 10.2.x.y with DHCP off; each label has a quoted comma.
std::string Plan(int cameras) {
    std::string csv = "mac,label,ip,netmask,gateway,dns1,dhcp,auto_ip\r\n";
    for (int k = 0; k < cameras; ++k) {
        char row[200];
        std::snprintf(row, sizeof row,
                      "AA:BB:CC:00:%02X:%02X,\"Floor %d, door %d\",10.2.%d.%d,255.255.0.0,"
                      "10.2.255.254,10.2.255.253,off,%s\r\n",
                      (k >> 8) & 0xFF, k & 0xFF, k / 100, k % 100, k / 250, k % 250 + 1,
                      k % 2 == 0 ? "on" : "off");
        csv += row;
    }
    return csv;
}

void BM_PlanCheck(benchmark::State& state) {
    const int cameras = static_cast<int>(state.range(0));
    const std::vector<SearchPacket> listed = ListedCameras(cameras);
    const std::string text = Plan(cameras);
    // This PC sits where no camera is planned: its own address is no camera's.
    const std::vector<Ipv4Subnet> local = {{{10, 2, 255, 1}, {255, 255, 0, 0}}};
    for (auto _ : state) {
        const PlanReadResult read = ReadPlan(text);
        const PlanCheck check = CheckPlan(read.plan, listed, local);
        if (read.failure || check.hasErrors() || check.cameras.size() != listed.size()) {
            state.SkipWithError("the benchmark plan does not check clean");
            break;
        }
        benchmark::DoNotOptimize(check.cameras.data());
    }
    state.counters["cameras"] = cameras;
}
BENCHMARK(BM_PlanCheck)->Arg(5'000)->Unit(benchmark::kMillisecond);

void BM_PlanCheckAndRequests(benchmark::State& state) {
    const int cameras = static_cast<int>(state.range(0));
    const std::vector<SearchPacket> listed = ListedCameras(cameras);
    const std::string text = Plan(cameras);
    for (auto _ : state) {
        const PlanReadResult read = ReadPlan(text);
        const PlanCheck check = CheckPlan(read.plan, listed, {});
        std::size_t requests = 0;
        for (const PlannedCamera& camera : check.cameras) {
            requests += PlanRequests(*camera.now, camera.target).size();
        }
        benchmark::DoNotOptimize(requests);
    }
}
BENCHMARK(BM_PlanCheckAndRequests)->Arg(5'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
