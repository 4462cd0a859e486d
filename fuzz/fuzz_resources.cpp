// The patcher's readers and writers on any bytes: an executable (bytes
// starting with MZ) or a resource section alone (at RVA 3000h, as in the seed). A clean refusal, or a
// tree that, written and read again, is the same tree; every template
// read, written with its texts doubled and read again, has the doubled
// texts and the same bytes between them.
#include "core/base/failure.hpp"
#include "core/resources/pe_image.hpp"
#include "core/resources/resource_patch.hpp"
#include "core/resources/resource_texts.hpp"
#include "core/resources/resource_tree.hpp"

#include <cstdlib>
#include <string>

namespace {

// A template's kept bytes, and its texts.
std::pair<std::string, std::vector<std::string>> parts_of(const rune::TextTemplate& read)
{
    std::pair<std::string, std::vector<std::string>> parts;
    for (const rune::TemplatePiece& piece : read.pieces) {
        if (piece.kind == rune::TemplatePiece::Kind::bytes) parts.first += piece.bytes;
        else if (piece.kind != rune::TemplatePiece::Kind::boundary) parts.second.push_back(piece.bytes);
    }
    return parts;
}

void check_templates(const rune::ResourceDirectory& root)
{
    for (const rune::ResourceEntry& type : root.entries) {
        if (type.leaf) continue;
        for (const rune::ResourceEntry& name : type.directory.entries) {
            if (name.leaf) continue;
            for (const rune::ResourceEntry& language : name.directory.entries) {
                if (!language.leaf) continue;
                for (const std::uint32_t kind : {rune::menu_resource, rune::dialog_resource, rune::string_resource}) {
                    rune::TextTemplate read;
                    try {
                        read = rune::read_text_template(kind, language.data.bytes);
                    } catch (const rune::Failure&) {
                        continue;
                    }
                    const std::string doubled = rune::write_text_template(
                        read, [](const rune::TemplatePiece& text, std::size_t) { return std::optional<std::string>(text.bytes + text.bytes); });
                    auto [kept, texts] = parts_of(read);
                    for (std::string& text : texts)
                        if (kind != rune::string_resource || text.size() <= 0xFFFF) text += text;
                    if (parts_of(rune::read_text_template(kind, doubled)) != std::pair(kept, texts)) std::abort();
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        if (bytes.starts_with("MZ")) {
            const rune::PeImage image = rune::read_pe_image(bytes);
            const rune::PeTail tail = rune::read_pe_tail(image, bytes);
            const rune::ResourceDirectory tree = rune::read_resource_tree(image, bytes);
            check_templates(tree);
            const std::string written = rune::write_with_resources(image, bytes, tail, tree);
            const rune::PeImage new_image = rune::read_pe_image(written);
            if (!(rune::read_resource_tree(new_image, written) == tree)) std::abort();
        } else {
            const rune::ResourceDirectory tree = rune::read_resource_section(bytes, 0x3000);
            check_templates(tree);
            const rune::ResourceSection section = rune::write_resource_tree(tree, 0x3000);
            if (!(rune::read_resource_section(section.bytes, 0x3000) == tree)) std::abort();
        }
    } catch (const rune::Failure&) {
        // Refused with a reason.
    }
    return 0;
}
