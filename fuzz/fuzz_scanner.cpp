// The fast scanner, alone and in threads, against the plain pair-by-pair
// scanner: the first bytes choose the tool's accepted range, how the stream
// is cut into pieces and how large the threads' chunks are.
#include "core/base/failure.hpp"
#include "core/scan/scanner.hpp"
#include "core/scan/scanner_kernels.hpp"
#include "core/scan/threaded_scan.hpp"
#include "tests/support/reference_scanner.hpp"

#include <algorithm>

#include <cstdlib>
#include <stdexcept>

// Turns one fuzz input into a differential test. After three setting bytes, the rest is scanned by
// the reference, then by a StreamScanner under each kernel, then by scan_threaded. A disagreement
// about the words, their order or whether the scan fails ends in abort, which the fuzzer records
// as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    const unsigned char lowest = (data[0] & 1) ? 33 : 32;
    // From 1 to 256 bytes, never 0, which would keep the feeding loop from advancing.
    const std::size_t piece = 1 + data[1];
    // From 16 to 1036 bytes in steps of 4: a byte of 10 gives 56.
    const std::size_t chunk = 16 + 4 * static_cast<std::size_t>(data[2]);
    data += 3;
    size -= 3;

    std::vector<std::string> expected;
    bool expected_failure = false;
    try {
        expected = rune::reference::scan(data, size, lowest);
    } catch (const std::length_error&) {
        // The reference reports failure as std::length_error, the scanners as rune::Failure; only
        // the fact of failing is compared.
        expected_failure = true;
    }

    // Every kernel the machine has, each in turn.
    static const std::vector<rune::kernels::Kernel> kernels = rune::kernels::available_kernels();
    bool failure = false;
    for (const rune::kernels::Kernel kernel : kernels) {
        rune::kernels::use_kernel(kernel);
        std::vector<std::string> words;
        failure = false;
        try {
            rune::StreamScanner scanner(lowest, [&](std::string_view word) { words.emplace_back(word); });
            for (std::size_t at = 0; at < size; at += piece) scanner.feed(data + at, std::min(piece, size - at));
        } catch (const rune::Failure&) {
            failure = true;
        }
        // Words gathered before a failure are not compared, as expected stays empty when the
        // reference throws.
        if (failure != expected_failure || (!failure && words != expected)) std::abort();
    }

    std::vector<std::string> threaded;
    failure = false;
    try {
        const rune::StreamReader read = [&](std::uint64_t offset, unsigned char* buffer, std::size_t wanted) {
            std::copy_n(data + offset, wanted, buffer);
        };
        rune::ScanThreads threads;
        threads.count = 3;
        threads.chunk_size = chunk;
        threads.smallest_window = 0;
        rune::scan_threaded(read, 0, size, {10000, lowest}, [&](std::string_view word) { threaded.emplace_back(word); },
                            [] {}, threads);
    } catch (const rune::Failure&) {
        failure = true;
    }
    if (failure != expected_failure || (!failure && threaded != expected)) std::abort();
    return 0;
}
