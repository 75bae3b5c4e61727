// The Bluetooth read path on one second of link data (16 kHz: 1000 frames of 32 bytes with
// separators, and four replies) delivered in chunks of the given size. Real time is 1 s per
// iteration; the ratio is 1 s divided by the time per iteration.

#include "probe/bluetoothframer.h"

#include <benchmark/benchmark.h>

#include <QMutex>

#include <vector>

namespace {

QByteArray oneSecondOfLink()
{
    QByteArray link;
    for (int ms = 0; ms < 1000; ++ms) {
        for (int k = 0; k < 32; ++k)
            link.append(static_cast<char>(1 + (ms * 7 + k * 13) % 241));
        link.append('\xFF');
        if (ms % 250 == 100)
            link.append("\xFC" "a 3500 4000 2000 7 1800" "\xFD");
    }
    return link;
}

void BM_BluetoothRead(benchmark::State& state)
{
    const QByteArray link = oneSecondOfLink();
    const int chunkSize = static_cast<int>(state.range(0));
    std::vector<QByteArray> chunks;
    for (int at = 0; at < link.size(); at += chunkSize)
        chunks.push_back(link.mid(at, chunkSize));
    QMutex mutex;
    std::vector<std::int16_t> samples;
    samples.reserve(40000);
    for (auto _ : state) {
        BluetoothFramer framer;
        samples.clear();
        int replies = 0;
        for (const QByteArray& chunk : chunks) {
            const auto result = framer.feed(chunk, 32, [&](const char* frame, int n) {
                QMutexLocker lock(&mutex);
                for (int i = 0; i < n; ++i)
                    samples.push_back(BluetoothFramer::sampleOf(static_cast<unsigned char>(frame[i])));
            });
            replies += result.replies.size();
        }
        benchmark::DoNotOptimize(samples.data());
        benchmark::DoNotOptimize(replies);
    }
    state.counters["samples"] = static_cast<double>(samples.size());
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_BluetoothRead)->Arg(33)->Arg(330)->Arg(3300)->Arg(8000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
