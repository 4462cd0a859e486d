/*
 * Turns a program and its translations into one HTML page. The program is read whole and parsed
 * into a resource tree, the translations become a single lookup function, and that function serves
 * both the checks and the drawing of the page. The page's name is tested before the texts are
 * translated and the test is handed on again for the final replacement.
 */
#include "viewer/view_run.hpp"

#include "core/base/failure.hpp"
#include "core/dictionary/file_aside.hpp"
#include "core/dictionary/replaceable_name.hpp"
#include "core/platform/name_resolution.hpp"
#include "core/platform/whole_file.hpp"
#include "core/po/translations.hpp"
#include "core/resources/pe_image.hpp"
#include "core/resources/program_texts.hpp"
#include "core/resources/text_translation.hpp"
#include "viewer/page.hpp"

namespace rune {

namespace {


// The page's name: not the program, the translations or a master's file;
// an existing file there must be a page (one written before, say).
void check_page_name(const std::string& path, const platform::FileId& program, const platform::FileId& translations)
{
    // The whole of page_start must match: a file holding only part of it is refused, while an
    // empty one passes.
    refuse_unless_replaceable(path, {{program, "the program itself"}, {translations, "the translations"}}, page_start.size(),
                              [](std::string_view start) { return start.empty() || start == page_start; },
                              "it is not a page of these tools");
}

} // namespace

HelperRun run_view(const HelperOptions& options)
{
    // The caller must supply at least two names; only the third, the page, has a default.
    const std::vector<std::string>& names = options.names;
    const std::string program_path = resolve_name(names[0], NewName::as_typed);
    const platform::File program = platform::open_regular_file(program_path, "input");
    const std::string file = platform::read_whole(program);
    const std::string page_path = resolve_name(names.size() > 2 ? names[2] : with_extension(names[0], ".html"), NewName::as_typed);
    refuse_device_name(page_path);
    ResourceDirectory tree;
    try {
        tree = read_resource_tree(read_pe_image(file), file);
    } catch (const Failure& failure) {
        throw Failure("cannot read the texts of " + program_path + ": " + failure.what());
    }
    const Translations translations(resolve_name(names[1], NewName::as_typed));
    check_page_name(page_path, platform::identity(program), translations.identity());

    // Each text's translation as runepatch would write it: whole, or word by word.
    WholeAnswer answer;
    if (translations.texts()) {
        // Captures by reference, so translations must outlive answer. The place goes into the
        // lookup too, so equal texts can be answered differently by where they stand.
        answer = [&](std::string_view text, std::string_view place) -> std::optional<std::string> {
            const Remembered* found = translations.texts()->find(text, place);
            return found == nullptr ? std::nullopt : std::optional<std::string>(found->translation);
        };
    } else {
        // The place is ignored here, so a text gets its answer from its words alone.
        // translate_text works in UTF-16, hence the conversion both ways.
        answer = [&](std::string_view text, std::string_view) -> std::optional<std::string> {
            TextTranslator translator;
            translator.answer = [&](std::string_view word) { return translations(word); };
            const std::optional<std::string> translated = translate_text(utf16_of_utf8(text), translator);
            return translated ? utf8_of_utf16(*translated) : std::nullopt;
        };
    }
    const std::string program_name = program_of(program_path);
    // The checks run on a copy, so that the page is drawn from the tree as it was read.
    ResourceDirectory checked = tree;
    const WholeResult result = translate_whole_texts(checked, program_name, answer);
    const std::string page = preview_page(tree, program_name, answer, result.marks);
    // The name is checked again because the file there may have changed while the page was being
    // built.
    replace_file(page_path, page, program, {.may_replace = [&](const std::string& path) {
        check_page_name(path, platform::identity(program), translations.identity());
    }});
    std::size_t marked = 0;
    // Untranslated marks are left out of the sum: three of them and two others give 2.
    for (const TextMark& mark : result.marks) marked += mark.kind != "untranslated";
    return {{std::to_string(result.counts.texts) + " texts, " + std::to_string(result.counts.translated) + " translated, " +
             std::to_string(result.counts.texts - result.counts.translated) + " still in English, " + std::to_string(marked) +
             " marks of the checks; written to " + page_path}};
}

} // namespace rune
