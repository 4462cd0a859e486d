#include "core/resources/resource_patch.hpp"

#include "core/base/failure.hpp"
#include "core/platform/interrupt.hpp"
#include "core/resources/resource_texts.hpp"

#include <cstdio>

namespace rune {

bool translatable_language(const ResourceId& language)
{
    const std::uint32_t primary = language.number & 0x3FF;
    return !language.named && (primary == 0x09 || primary == 0x00);
}

namespace {

const char* type_name(std::uint32_t type)
{
    return type == string_resource ? "string table" : type == menu_resource ? "menu" : "dialog";
}

} // namespace

std::string describe(std::uint32_t type, const ResourceId& name, const ResourceId& language)
{
    char number[16];
    std::snprintf(number, sizeof number, "%04X", static_cast<unsigned>(language.number));
    return std::string(type_name(type)) + " " + (name.named ? "(named)" : std::to_string(name.number)) + " (language " +
           number + ")";
}

void for_each_text_resource(ResourceDirectory& root,
                            const std::function<void(std::uint32_t type, const ResourceId& name, ResourceEntry& language)>& visit)
{
    for (ResourceEntry& type : root.entries) {
        if (type.leaf || type.id.named) continue;
        const std::uint32_t kind = type.id.number;
        if (kind != string_resource && kind != menu_resource && kind != dialog_resource) continue;
        for (ResourceEntry& name : type.directory.entries) {
            if (name.leaf) continue;
            for (ResourceEntry& language : name.directory.entries)
                if (language.leaf && translatable_language(language.id)) visit(kind, name.id, language);
        }
    }
}

namespace {

void translate_one(std::uint32_t type, const ResourceId& name, ResourceEntry& language, TextTranslator& translator,
                   PatchCounts& counts, std::vector<std::string>& notes)
{
    TextTemplate text_template;
    try {
        text_template = read_text_template(type, language.data.bytes);
    } catch (const Failure& failure) {
        notes.push_back(describe(type, name, language.id) + " is kept as it was: " + failure.what());
        return;
    }
    ++counts.resources;
    bool changed = false;
    std::string written = write_text_template(text_template, [&](const TemplatePiece& piece, std::size_t longest) {
        const std::string_view text = piece.bytes;
        if (text.empty()) return std::optional<std::string> {};
        ++counts.texts;
        const std::size_t words_before = translator.words;
        std::optional<std::string> translated = translate_text(text, translator);
        // Counted as written: a translation the place cannot hold is not.
        if (translated && translated->size() / 2 > longest) {
            notes.push_back(describe(type, name, language.id) + ": a translation of " + std::to_string(translated->size() / 2) +
                            " characters is longer than the " + std::to_string(longest) +
                            " a string may have; the text is kept as it was");
            translated.reset();
            translator.words = words_before;
        }
        if (translated) {
            ++counts.translated;
            changed = true;
        }
        return translated;
    });
    // Untouched, a template keeps every byte (padding included).
    if (changed) language.data.bytes = std::move(written);
}

} // namespace

std::string write_with_resources(const PeImage& image, std::string_view file, const PeTail& tail, const ResourceDirectory& tree)
{
    const std::uint32_t old_rva = image.directories[resource_directory].address;
    ResourceSection section = write_resource_tree(tree, old_rva);
    const ResourcePlace place = place_resources(image, section.bytes.size());
    if (place.rva != old_rva) section = write_resource_tree(tree, place.rva);
    return write_pe_image(image, file, tail, place, section.bytes, static_cast<std::uint32_t>(section.bytes.size()));
}

PatchCounts translate_resources(ResourceDirectory& root, TextTranslator& translator, std::vector<std::string>& notes)
{
    PatchCounts counts;
    for_each_text_resource(root, [&](std::uint32_t type, const ResourceId& name, ResourceEntry& language) {
        stop_if_interrupted();
        translate_one(type, name, language, translator, counts, notes);
    });
    return counts;
}

} // namespace rune
