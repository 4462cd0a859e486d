/*
 * Reads an executable and a dictionary, translates the texts in the executable's resource tree,
 * and writes the result under a new name. The dictionary decides the way: one that holds whole
 * texts replaces each text at once, another goes word by word, and both change the tree in place
 * and report through the same Translated. The image is built anew from that tree only if some text
 * changed. Checks of names and of --strict come before the writing, so a refusal leaves no new
 * file.
 */
#include "patcher/patch_run.hpp"

#include "core/base/failure.hpp"
#include "core/dictionary/file_aside.hpp"
#include "core/dictionary/replaceable_name.hpp"
#include "core/platform/name_resolution.hpp"
#include "core/platform/whole_file.hpp"
#include "core/po/text_memory.hpp"
#include "core/po/translations.hpp"
#include "core/resources/pe_image.hpp"
#include "core/resources/program_texts.hpp"
#include "core/resources/resource_patch.hpp"
#include "core/resources/whole_texts.hpp"
#include "core/run/helper_main.hpp"

#include <optional>

namespace rune {

namespace {

// The new file's name: not the input, the dictionary or the master; an
// existing file there must be an executable (one patched before, say).
void check_new_name(const std::string& path, const platform::FileId& input, const platform::FileId& dictionary)
{
    // The test compares all of start with MZ, the two letters an executable begins with, so it
    // holds only for a start of exactly two bytes.
    refuse_unless_replaceable(path, {{input, "the executable itself"}, {dictionary, "the dictionary"}}, 2,
                              [](std::string_view start) { return start == "MZ"; }, "it is not an executable");
}

std::string summary(const PatchCounts& counts, std::size_t words, const std::string& written)
{
    using std::to_string;
    // Texts not translated are found by subtraction: 120 texts with 45 translated leave 75 as they
    // were.
    return to_string(counts.texts) + " texts in " + to_string(counts.resources) + " resources, " +
           to_string(counts.translated) + " translated (" + to_string(words) + " words), " +
           to_string(counts.texts - counts.translated) + " as they were; written to " + written;
}

} // namespace

namespace {

// What translating the tree's texts came to.
struct Translated {
    std::vector<std::string> notes, warnings, untranslated;
    // Zero makes run_patch write the input's own bytes.
    std::size_t changed = 0; // texts whose bytes changed
    std::string said;        // the summary
};

// Each text whole, from a PO file of texts or the memory.
Translated translate_whole(ResourceDirectory& tree, const TextMemory& memory, const std::string& input_path, const std::string& output_path)
{
    const WholeResult whole = translate_whole_texts(tree, program_of(input_path), [&](std::string_view text, std::string_view place) {
        // A text the memory does not hold becomes nullopt, which stays distinct from a translation
        // that is an empty string.
        const Remembered* found = memory.find(text, place);
        return found == nullptr ? std::nullopt : std::optional<std::string>(found->translation);
    });
    const WholeCounts& counts = whole.counts;
    // Texts kept as they are count as translated but change no bytes: 50 translated with 10 kept
    // make 40 changed.
    return {whole.notes, whole.warnings, whole.untranslated, counts.translated - counts.kept,
            std::to_string(counts.texts) + " texts: " + std::to_string(counts.translated) + " translated (" +
                std::to_string(counts.kept) + " kept as they are), " + std::to_string(counts.texts - counts.translated) +
                " still in English; written to " + output_path};
}

// Word by word, from a dictionary file, a PO file of words or the master.
Translated translate_words(ResourceDirectory& tree, const Translations& answers, const std::string& input_path, const std::string& output_path)
{
    Translated result;
    TextTranslator translator;
    translator.answer = [&](std::string_view word) { return answers(word); };
    const PatchCounts counts = translate_resources(tree, translator, result.notes);
    // Conflicts in the dictionary count as warnings too. For --strict, run_patch takes their
    // number off the total: 5 warnings with 2 conflicts leave 3 from the translating.
    result.warnings = answers.conflicts();
    result.warnings.insert(result.warnings.end(), translator.warnings.begin(), translator.warnings.end());
    result.changed = counts.translated;
    result.said = result.changed == 0 ? std::to_string(counts.texts) + " texts in " + std::to_string(counts.resources) +
                                            " resources, none translated; written to " + output_path + " as a copy of " + input_path
                                      : summary(counts, translator.words, output_path);
    return result;
}

// The lines of standard error before the summary.
std::vector<std::string> lines_of(Translated& translated, bool all)
{
    std::vector<std::string> lines;
    add_some(translated.notes, "resources kept", lines);
    // Rewrites the strings in place, so a second call on the same Translated would put the prefix
    // on twice.
    for (std::string& line : translated.untranslated) line = "still in English: " + line;
    if (all) lines.insert(lines.end(), translated.untranslated.begin(), translated.untranslated.end());
    else add_some(translated.untranslated, "texts still in English (--all lists them all)", lines);
    add_some(translated.warnings, "warnings", lines);
    return lines;
}

} // namespace

HelperRun run_patch(const HelperOptions& options)
{
    const std::vector<std::string>& names = options.names;
    const std::string input_path = resolve_name(names[0], NewName::as_typed);
    // Stays open to the end of the run: its identity is what the new name is checked against, and
    // replace_file is given it too.
    const platform::File input = platform::open_regular_file(input_path, "input");
    const std::string file = platform::read_whole(input);
    const std::string output_path = resolve_name(names[2], NewName::as_typed);
    refuse_device_name(output_path);
    PeImage image;
    PeTail tail;
    ResourceDirectory tree;
    // A Failure from reading the image is thrown again with the input's path in front of the
    // reason.
    try {
        image = read_pe_image(file);
        tail = read_pe_tail(image, file);
        tree = read_resource_tree(image, file);
    } catch (const Failure& failure) {
        throw Failure("cannot patch " + input_path + ": " + failure.what());
    }
    const Translations answers(resolve_name(names[1], NewName::as_typed));
    // Checked before translating, so that a wrong name is refused early; the callback given to
    // replace_file checks again.
    check_new_name(output_path, platform::identity(input), answers.identity());

    Translated translated = answers.texts() ? translate_whole(tree, *answers.texts(), input_path, output_path)
                                            : translate_words(tree, answers, input_path, output_path);
    // With no text changed the copy is the program itself, byte for byte (its signature still holds).
    std::string patched = file;
    if (translated.changed != 0) {
        try {
            patched = write_with_resources(image, file, tail, tree);
        } catch (const Failure& failure) {
            throw Failure("cannot patch " + input_path + ": " + failure.what());
        }
    }
    std::vector<std::string> lines = lines_of(translated, options.all);
    // Returns ahead of replace_file, which is what keeps --strict from writing anything.
    if (options.strict && !translated.warnings.empty())
        return refused_by_strict(std::move(lines), answers.conflicts().size(), translated.warnings.size() - answers.conflicts().size(),
                                 output_path + " is not written");
    replace_file(output_path, patched, input, {.may_replace = [&](const std::string& path) {
        check_new_name(path, platform::identity(input), answers.identity());
    }});
    // An unchanged copy keeps its signature, so the line is added only after a change.
    if (translated.changed != 0 && tail.signature)
        lines.push_back("the signature of " + input_path + " is removed: a changed program cannot keep it");
    // The summary already says "written to", so it may join the lines only once replace_file has
    // returned.
    lines.push_back(translated.said);
    return {std::move(lines)};
}

} // namespace rune
