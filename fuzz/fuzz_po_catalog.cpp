// The PO catalog reader of the texts route on any bytes: a clean refusal, or
// entries that the memory's writer writes and the reader reads back the same.
#include "core/base/failure.hpp"
#include "core/po/po_catalog.hpp"
#include "core/po/po_writer.hpp"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const rune::PoCatalog catalog = rune::read_po_catalog(bytes, "IN.PO");
        std::string again = "msgid \"\"\nmsgstr \"" + rune::po_escaped(catalog.header) + "\"\n";
        for (const rune::PoEntry& entry : catalog.entries) {
            if (entry.obsolete) continue;
            again += "\n";
            if (entry.fuzzy) again += "#, fuzzy\n";
            if (entry.context) rune::add_po_string(again, "msgctxt", *entry.context);
            rune::add_po_string(again, "msgid", entry.msgid);
            rune::add_po_string(again, "msgstr", entry.msgstr);
        }
        const rune::PoCatalog read = rune::read_po_catalog(again, "AGAIN.PO");
        std::size_t k = 0;
        for (const rune::PoEntry& entry : catalog.entries) {
            if (entry.obsolete) continue;
            if (k >= read.entries.size()) std::abort();
            const rune::PoEntry& back = read.entries[k++];
            if (back.msgid != entry.msgid || back.msgstr != entry.msgstr || back.context != entry.context || back.fuzzy != entry.fuzzy)
                std::abort();
        }
        if (k != read.entries.size() || read.header != catalog.header) std::abort();
    } catch (const rune::Failure&) {
        // Refused with a reason.
    }
    return 0;
}
