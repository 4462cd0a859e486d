// A master read in parts by several threads answers every word as the
// same master read whole; both fail, or neither.
#include "core/base/failure.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/master_index.hpp"
#include "core/platform/platform.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<rune::MasterIndex> whole, parts;
    try {
        rune::DictionaryReader reader(bytes);
        whole.emplace(reader);
    } catch (const rune::Failure&) {
    }
    {
        rune::platform::File file = rune::platform::create_temporary("/tmp/fuzz-master-");
        const std::string name = file.name();
        rune::platform::write_all(file, bytes.data(), bytes.size());
        try {
            // Parts of a few bytes each, so every place a part can start is met.
            parts.emplace(file, size, nullptr, 4, 8);
        } catch (const rune::Failure&) {
        }
        file.close();
        rune::platform::remove_quietly(name);
    }
    if (whole.has_value() != parts.has_value()) std::abort();
    if (!whole) return 0;
    if (whole->lines() != parts->lines()) std::abort();
    // Every line of the master, as a word looked up.
    rune::DictionaryReader lines(bytes);
    try {
        while (!lines.at_end()) {
            const std::string line = lines.read_line();
            if (whole->lookup(line) != parts->lookup(line)) std::abort();
        }
    } catch (const rune::Failure&) {
    }
    return 0;
}
