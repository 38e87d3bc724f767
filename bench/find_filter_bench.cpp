// The find field over 5,000 cameras: one change of the find text (a keystroke)
// must filter within a frame (16 ms). Measured on the filter alone, and with
// the camera table attached and its pending updates processed, as the window
// would show them.
#include <array>
#include <memory>
#include <random>
#include <string>

#include <QApplication>
#include <QEvent>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "browser/camera_filter_model.h"
#include "browser/camera_table_view.h"

namespace velmora {
namespace {

constexpr std::size_t kRows = 5000;

void FillModel(CameraTableModel& model) {
    std::mt19937 random(1);
    std::uniform_int_distribution<std::uint32_t> any;
    std::vector<SearchPacket> answers;
    answers.reserve(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        SearchPacket p = SearchPacket::MakeSearchRequest(0);
        p.setOp(PKT_ANSWER);
        const auto id = static_cast<std::uint32_t>(i * 2654435761u);
        p.setMacAddress({0x02, 0x5c, static_cast<std::uint8_t>(id >> 24),
                         static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 8),
                         static_cast<std::uint8_t>(id)});
        const std::uint32_t a = any(random);
        p.setAddress(Ipv4Field::kIpAddress,
                     {10, static_cast<std::uint8_t>(a >> 16), static_cast<std::uint8_t>(a >> 8),
                      static_cast<std::uint8_t>(a)});
        p.setFirmwareVersion(std::to_string(any(random) % 100000));
        answers.push_back(p);
    }
    model.OnPacketsReceived(std::move(answers));
}

// Typing and erasing the last character: every iteration changes the filter
// once, alternately narrowing and widening it.
const std::array<QString, 2> kTexts = {QStringLiteral("10.1"), QStringLiteral("10.12")};

void BM_FindFilterChange(benchmark::State& state) {
    CameraTableModel cameras(false, {});
    FillModel(cameras);
    CameraFilterModel shown(cameras);
    std::size_t turn = 0;
    for (auto _ : state) {
        shown.setFindText(kTexts[turn++ % kTexts.size()]);
        benchmark::DoNotOptimize(shown.rowCount());
    }
    state.counters["shown_rows"] = shown.rowCount();
}
BENCHMARK(BM_FindFilterChange)->Unit(benchmark::kMillisecond);

// Counts the table's paints, to show that every change was drawn.
class PaintCounter final : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

void BM_FindFilterChangeWithTable(benchmark::State& state) {
    CameraTableModel cameras(false, {});
    FillModel(cameras);
    CameraFilterModel shown(cameras);
    QTableView table;
    SetUpCameraTable(table, shown);
    table.resize(940, 460);
    table.show();
    QCoreApplication::processEvents();
    PaintCounter counter;
    table.viewport()->installEventFilter(&counter);
    std::size_t turn = 0;
    for (auto _ : state) {
        shown.setFindText(kTexts[turn++ % kTexts.size()]);
        // The view's layout and its paint for the change, as the next frame
        // would have them.
        QCoreApplication::processEvents();
    }
    state.counters["shown_rows"] = shown.rowCount();
    state.counters["paints_per_change"] =
        static_cast<double>(counter.paints) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindFilterChangeWithTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    // Drawn offscreen, with a runtime directory of this run's own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QTemporaryDir runtime;
    if (runtime.isValid()) {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
