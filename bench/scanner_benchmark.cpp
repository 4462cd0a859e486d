// The scanner alone on in-memory data, in bytes per second.
#include "core/scan/scanner.hpp"
#include "core/scan/scanner_kernels.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Code-like bytes with zero runs and some UTF-16LE text, the same on every run.
std::vector<unsigned char> sample_stream(std::size_t size)
{
    std::vector<unsigned char> data(size);
    // The xorshift state must start above zero: a zero state would stay zero and fill the data
    // with zeros.
    std::uint64_t state = 88172645463325252u;
    for (std::size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const auto byte = static_cast<unsigned char>(state);
        // 42 of 256 values become zero, about one byte in six.
        data[i] = byte < 42 ? 0 : byte;
    }
    // Each 64 KiB step overwrites its first 4 KiB; the bound keeps that block inside the data.
    for (std::size_t at = 0; at + 4096 < size; at += 65536) {
        for (std::size_t i = 0; i < 2048; ++i) data[at + i] = 0; // padding
        for (std::size_t i = 2048; i < 4096; i += 2) {
            // Ten units repeat, nine of text and a zero. At i = 2048 the index is 1024 % 10 = 4,
            // so a block starts at the blank and the first whole phrase at i = 2060.
            data[at + i] = static_cast<unsigned char>("Open File\0"[(i / 2) % 10]);
            data[at + i + 1] = 0;
        }
    }
    return data;
}

// The third argument: 0 for 64 MiB, read from memory as a mapped file is;
// 1 for 256 KiB in the cache, as a read piece is.
void scan_memory(benchmark::State& state)
{
    const auto data = sample_stream(state.range(2) == 0 ? 64u << 20 : 256u << 10);
    // The second argument: which of the machine's kernels, the best last.
    const std::vector<rune::kernels::Kernel> kernels = rune::kernels::available_kernels();
    if (static_cast<std::size_t>(state.range(1)) >= kernels.size()) {
        state.SkipWithError("no such kernel here");
        return;
    }
    rune::kernels::use_kernel(kernels[static_cast<std::size_t>(state.range(1))]);
    std::size_t words = 0;
    for (auto _ : state) {
        rune::StreamScanner scanner(static_cast<unsigned char>(state.range(0)), [&](std::string_view) { ++words; });
        for (std::size_t at = 0; at < data.size(); at += 260000)
            scanner.feed(data.data() + at, std::min<std::size_t>(260000, data.size() - at));
    }
    benchmark::DoNotOptimize(words);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

BENCHMARK(scan_memory)->ArgsProduct({{32, 33}, {0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
