/*
 * Turns a program's texts into the text of a PO file. Texts are converted to UTF-8 and grouped by
 * equal content; a group then gives one general entry for its ordinary places and a separate
 * entry, with a context, for each place that has its own translation. For each entry, fill picks
 * the translation and counts its source before add_entry appends it. Earlier translations that
 * matched no written entry follow at the end through add_obsolete. The groups and the map of
 * earlier entries hold pointers into the caller's data, which must stay unchanged during the call.
 */
#include "exporter/texts_po.hpp"

#include "core/po/po_writer.hpp"

#include <map>
#include <set>

namespace rune {

namespace {

// A text with all the places it stands.
struct Gathered {
    std::string msgid;                   // UTF-8
    std::vector<const ProgramText*> places;
};

struct Entry {
    // The reference of the single place this entry serves; unset in the general entry. Lookup keys
    // use an empty string for unset.
    std::optional<std::string> context;
    std::string msgid, msgstr;
    std::vector<std::string> comments; // the translator's
    std::vector<const ProgramText*> places;
    bool fuzzy = false;
};

void add_entry(std::string& out, const Entry& entry)
{
    out += "\n";
    for (const std::string& comment : entry.comments) out.append("# ").append(comment).append("\n");
    // Places with comments A, B, A give two comment lines, A and B, but all three references are
    // written below.
    std::set<std::string_view> said;
    for (const ProgramText* place : entry.places)
        if (said.insert(place->comment).second) out.append("#. ").append(place->comment).append("\n");
    for (const ProgramText* place : entry.places) out.append("#: ").append(place->reference).append("\n");
    const bool c_format = is_c_format(entry.msgid);
    if (entry.fuzzy || c_format) {
        // Both flags share one line: "#, fuzzy, c-format".
        out += "#,";
        if (entry.fuzzy) out += " fuzzy";
        if (c_format) out += entry.fuzzy ? ", c-format" : " c-format";
        out += "\n";
    }
    if (entry.context) add_po_string(out, "msgctxt", *entry.context);
    add_po_string(out, "msgid", entry.msgid);
    add_po_string(out, "msgstr", entry.msgstr);
}

void add_obsolete(std::string& out, const PoEntry& entry)
{
    out += "\n";
    for (const std::string& comment : entry.comments) out.append("# ").append(comment).append("\n");
    if (entry.fuzzy) out += "#, fuzzy\n";
    // Each field is put on one line here because every line of an obsolete entry needs the #~
    // prefix.
    if (entry.context) out.append("#~ msgctxt \"").append(po_escaped(*entry.context)).append("\"\n");
    out.append("#~ msgid \"").append(po_escaped(entry.msgid)).append("\"\n");
    out.append("#~ msgstr \"").append(po_escaped(entry.msgstr)).append("\"\n");
}

// The entry's translation: the earlier PO file's, else the memory's, else a suggestion.
void fill(Entry& entry, std::string_view program, const TextsPoSources& sources,
          const std::map<std::pair<std::string, std::string>, const PoEntry*>& earlier, TextsPoCounts& counts)
{
    // An earlier entry with an empty msgstr does not count as an answer, so the search goes on to
    // the memory. The fuzzy flag is carried along, so an unreviewed suggestion stays marked.
    if (const auto found = earlier.find({entry.context.value_or(""), entry.msgid});
        found != earlier.end() && !found->second->msgstr.empty()) {
        entry.msgstr = found->second->msgstr;
        entry.fuzzy = found->second->fuzzy;
        entry.comments = found->second->comments;
        ++counts.carried;
        return;
    }
    const Remembered* remembered = nullptr;
    if (sources.memory != nullptr)
        remembered = entry.context ? sources.memory->find_own(entry.msgid, *entry.context) : sources.memory->find_own(entry.msgid, "");
    if (remembered != nullptr) {
        entry.msgstr = remembered->translation;
        entry.comments.push_back("from the memory of texts" +
                                 (remembered->first_for.empty() || remembered->first_for == program
                                      ? std::string()
                                      : ", " + std::string(first_given_for) + remembered->first_for));
        ++counts.from_memory;
        return;
    }
    // All places of an entry have the same text, so the first one can stand for them.
    if (sources.suggest && !entry.places.empty()) {
        if (const std::optional<std::string> suggestion = sources.suggest(entry.places.front()->text)) {
            entry.msgstr = *suggestion;
            entry.fuzzy = true;
            entry.comments.push_back("suggested word by word from DICTION.TXT: review it");
            ++counts.suggested;
            return;
        }
    }
    // Each call raises exactly one of carried, from_memory, suggested and empty, so together they
    // add up to texts.
    ++counts.empty;
}

} // namespace

TextsPo export_texts_po(const std::vector<ProgramText>& texts, std::string_view program, std::string_view created,
                        const TextsPoSources& sources)
{
    TextsPo po;
    // One entry per distinct text, in the order of first occurrence.
    std::vector<Gathered> gathered;
    // Holds indexes into gathered, not pointers, because the vector moves its elements as it
    // grows.
    std::map<std::string, std::size_t> by_text;
    for (const ProgramText& text : texts) {
        const std::optional<std::string> msgid = utf8_of_utf16(text.text);
        if (!msgid || msgid->find('\0') != std::string::npos) {
            ++po.counts.left_out;
            continue;
        }
        // The size is the index a new group will get; for a known text it is ignored. Texts A, B,
        // A give groups 0 and 1, and the third text joins group 0.
        const auto [place, added] = by_text.try_emplace(*msgid, gathered.size());
        if (added) gathered.push_back({*msgid, {}});
        gathered[place->second].places.push_back(&text);
    }
    // Keyed by context and msgid; where two entries share a key, the later one wins.
    std::map<std::pair<std::string, std::string>, const PoEntry*> earlier;
    if (sources.earlier != nullptr)
        for (const PoEntry& entry : sources.earlier->entries)
            if (!entry.obsolete) earlier[{entry.context.value_or(""), entry.msgid}] = &entry;

    add_po_header(po.text, "Translations of the texts of " + std::string(program) + ".", program, created,
                  {"X-Accelerator-Marker: &", std::string(texts_mark)});
    std::set<std::pair<std::string, std::string>> written;
    for (const Gathered& text : gathered) {
        // A place with its own translation, in the memory or the earlier file, gets an entry of its own.
        Entry general {std::nullopt, text.msgid, {}, {}, {}, false};
        std::vector<Entry> own;
        // With places a, b and c, and a translation remembered for b alone, the general entry
        // keeps a and c, and b gets an entry with its reference as context.
        for (const ProgramText* place : text.places) {
            const bool remembered = sources.memory != nullptr && sources.memory->find_own(text.msgid, place->reference) != nullptr;
            if (remembered || earlier.contains({place->reference, text.msgid}))
                own.push_back({place->reference, text.msgid, {}, {}, {place}, false});
            else
                general.places.push_back(place);
        }
        std::vector<Entry> entries;
        // If every place has its own entry, no general one is written, and an earlier general
        // translation then ends up obsolete.
        if (!general.places.empty()) entries.push_back(std::move(general));
        for (Entry& entry : own) entries.push_back(std::move(entry));
        for (Entry& entry : entries) {
            fill(entry, program, sources, earlier, po.counts);
            written.insert({entry.context.value_or(""), entry.msgid});
            add_entry(po.text, entry);
            ++po.counts.texts;
        }
    }
    // What the earlier file had and the program no longer shows: kept, obsolete.
    if (sources.earlier != nullptr)
        for (const PoEntry& entry : sources.earlier->entries) {
            // Entries already obsolete in the earlier file are kept this way too; those without a
            // translation hold nothing to save.
            if (written.contains({entry.context.value_or(""), entry.msgid}) || entry.msgstr.empty()) continue;
            add_obsolete(po.text, entry);
            ++po.counts.obsolete;
        }
    return po;
}

} // namespace rune
