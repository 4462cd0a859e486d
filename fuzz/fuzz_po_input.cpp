// The PO reader on any bytes: a clean refusal, or pairs whose words are
// words the tools write and whose translations hold no line end.
#include "core/base/failure.hpp"
#include "core/po/po_reader.hpp"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const rune::FilePairs input = rune::read_po_input(bytes, "IN.PO");
        for (const rune::InputPair& pair : input.pairs) {
            if (pair.word.empty()) std::abort();
            for (const char c : pair.word)
                if (c < 0x20 || c > 0x7E) std::abort();
            if (pair.translation.find_first_of("\r\n") != std::string::npos) std::abort();
        }
    } catch (const rune::Failure&) {
        // Refused with a reason.
    }
    return 0;
}
