// Intake cost per answer as the table grows, and the receive path's rate from
// socket to table. Run through bench/run-benchmarks (private network only).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include "browser/camera_table_model.h"
#include "cameras/camera_watch.h"
#include "net/transport.h"

namespace velmora {
namespace {

constexpr std::uint16_t kBenchPort = 49264;

SearchPacket Answer(std::uint32_t id) {
    SearchPacket p = SearchPacket::MakeSearchRequest(0);
    p.setOp(PKT_ANSWER);
    p.setMacAddress({0x02, 0x00, static_cast<std::uint8_t>(id >> 24),
                     static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 8),
                     static_cast<std::uint8_t>(id)});
    p.setAddress(Ipv4Field::kIpAddress,
                 {127, static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 8),
                  static_cast<std::uint8_t>(id)});
    p.setFirmwareVersion("100");
    p.setHttpPort(80);
    p.setRunTime(90061 + id);
    return p;
}

std::vector<SearchPacket> Answers(std::size_t count) {
    std::vector<SearchPacket> answers;
    answers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        answers.push_back(Answer(static_cast<std::uint32_t>(i)));
    }
    return answers;
}

// N distinct answers into an empty model, in receive-sized batches; every
// answer is offered twice, as cameras repeat themselves.
void BM_ModelIntake(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<SearchPacket> answers = Answers(count);
    std::size_t acks = 0;
    for (auto _ : state) {
        CameraTableModel model(false, [&acks](const SearchPacket&, CardIndex) { ++acks; });
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t first = 0; first < count; first += 64) {
                const std::size_t last = std::min(count, first + 64);
                model.OnPacketsReceived({answers.begin() + static_cast<std::ptrdiff_t>(first),
                                         answers.begin() + static_cast<std::ptrdiff_t>(last)});
            }
        }
        if (static_cast<std::size_t>(model.rowCount()) != count) {
            state.SkipWithError("rows lost");
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count) * 2);
    state.counters["ns_per_answer"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(count) * 2,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModelIntake)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The watch's intake beside the table's, on the same answers in the same
// batches: N cameras appear, then every answer comes again.
void BM_WatchIntake(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<SearchPacket> answers = Answers(count);
    std::vector<WatchEvent> events;
    for (auto _ : state) {
        CameraWatch watch(std::chrono::milliseconds(10'000));
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t first = 0; first < count; first += 64) {
                events.clear();
                const std::size_t last = std::min(count, first + 64);
                for (std::size_t i = first; i < last; ++i) {
                    watch.TakeAnswer(answers[i], 1, std::chrono::milliseconds(pass * 1000), events);
                }
                benchmark::DoNotOptimize(events.data());
            }
        }
        if (watch.seen() != count) {
            state.SkipWithError("cameras lost");
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count) * 2);
    state.counters["ns_per_answer"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(count) * 2,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WatchIntake)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A watch's steady state: every camera known and present, a round of repeats
// a second apart with run times counting on, and the sweep after each round.
void BM_WatchRepeats(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<SearchPacket> answers = Answers(count);
    std::vector<WatchEvent> events;
    CameraWatch watch(std::chrono::milliseconds(10'000));
    for (const SearchPacket& answer : answers) {
        watch.TakeAnswer(answer, 1, std::chrono::milliseconds(0), events);
    }
    std::int64_t second = 0;
    for (auto _ : state) {
        ++second;
        for (SearchPacket& answer : answers) {
            answer.setRunTime(answer.runTime() + 1);
        }
        events.clear();
        for (const SearchPacket& answer : answers) {
            watch.TakeAnswer(answer, 1, std::chrono::milliseconds(second * 1000), events);
        }
        watch.Sweep(std::chrono::milliseconds(second * 1000), events);
        if (!events.empty()) {
            state.SkipWithError("a repeat made an event");
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
    state.counters["ns_per_answer"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(count),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WatchRepeats)->Arg(5'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Datagrams from a sender thread on loopback through the receive thread and the
// queued hand-over into the model, until every camera is listed.
void BM_ReceivePath(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<SearchPacket> answers = Answers(count);
    std::size_t lost = 0;
    for (auto _ : state) {
        CameraTableModel model(false, {});
        Receiver receiver;
        if (receiver.StartReceiver(
                [&model](ReceivedAnswers&& batch) {
                    QMetaObject::invokeMethod(
                        &model,
                        [&model, batch = std::move(batch)]() mutable {
                            model.OnPacketsReceived(std::move(batch.packets),
                                                    std::move(batch.cards));
                        },
                        Qt::QueuedConnection);
                },
                kBenchPort)) {
            state.SkipWithError("cannot bind the bench port");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        std::thread sender([&answers] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(kBenchPort);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            for (const SearchPacket& answer : answers) {
                ::sendto(fd, answer.bytes().data(), kPacketSize, 0,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to);
            }
            ::close(fd);
        });
        while (static_cast<std::size_t>(model.rowCount()) < count && clock.elapsed() < 10'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        sender.join();
        receiver.StopReceiver();
        QCoreApplication::processEvents();
        lost += count - static_cast<std::size_t>(model.rowCount());
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_ReceivePath)
    ->Arg(20'000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
