// Sorting the camera table by each sortable column, at 10,000 and 100,000
// rows: the order alone (keys and the sort) and the model's whole sort (with
// moving the rows and keeping the views' selection). Sorting is meant to grow
// linearly: 100,000 rows must take under ten times as long as 10,000.
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "browser/camera_table_model.h"
#include "cameras/sorting.h"

namespace velmora {
namespace {

// A table of distinct cameras with values spread as a real network's would be.
void FillModel(CameraTableModel& model, std::size_t count) {
    std::mt19937 random(1);
    std::uniform_int_distribution<std::uint32_t> any;
    std::vector<SearchPacket> answers;
    answers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        SearchPacket p = SearchPacket::MakeSearchRequest(0);
        p.setOp(PKT_ANSWER);
        // Distinct MACs in no particular order.
        const auto id = static_cast<std::uint32_t>(i * 2654435761u);
        p.setMacAddress({0x02, 0x5c, static_cast<std::uint8_t>(id >> 24),
                         static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 8),
                         static_cast<std::uint8_t>(id)});
        const std::uint32_t a = any(random);
        p.setAddress(Ipv4Field::kIpAddress,
                     {10, static_cast<std::uint8_t>(a >> 16), static_cast<std::uint8_t>(a >> 8),
                      static_cast<std::uint8_t>(a)});
        p.setAddress(Ipv4Field::kGateway, {10, static_cast<std::uint8_t>(a >> 16), 0, 1});
        p.setAddress(Ipv4Field::kNetMask, {255, 255, static_cast<std::uint8_t>(a >> 24 | 0xf0), 0});
        p.setAddress(Ipv4Field::kDns1, {8, 8, static_cast<std::uint8_t>(a & 1 ? 8 : 4), 4});
        p.setAddress(Ipv4Field::kDns2, {static_cast<std::uint8_t>(a >> 8), 1, 1, 1});
        p.setFirmwareVersion(std::to_string(any(random) % 100000));
        p.setHttpPort(any(random) % 65536);
        p.setRtspPort(any(random) % 65536);
        p.setRunTime(any(random) % (400 * 86400));
        answers.push_back(p);
    }
    model.OnPacketsReceived(std::move(answers));
}

void Arguments(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"column", "rows"});
    for (int column = 1; column <= 10; ++column) {
        for (const int rows : {10'000, 100'000}) {
            bench->Args({column, rows});
        }
    }
    bench->Unit(benchmark::kMillisecond);
}

void BM_SortOrder(benchmark::State& state) {
    CameraTableModel model(false, {});
    FillModel(model, static_cast<std::size_t>(state.range(1)));
    const CameraColumn column = model.columnAt(static_cast<int>(state.range(0)));
    bool ascending = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SortOrder(model.cameras(), column, ascending));
        ascending = !ascending;
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_SortOrder)->Apply(Arguments);

// Alternating directions, so that every pass really moves the rows.
void BM_ModelSort(benchmark::State& state) {
    CameraTableModel model(false, {});
    FillModel(model, static_cast<std::size_t>(state.range(1)));
    const int section = static_cast<int>(state.range(0));
    bool ascending = true;
    for (auto _ : state) {
        model.sort(section, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_ModelSort)->Apply(Arguments);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
