#pragma once
// The translated pairs of a file the tools exchange (a dictionary file, or
// a PO file read by core/po/po_reader.hpp), checked whole before anything
// is written.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// A word of the file and its translation (Big5 bytes), with the line of
// the word, for messages.
struct InputPair {
    std::string word;
    std::string translation;
    std::size_t line = 0;
    // The translation is the word itself on purpose (a PO entry whose
    // msgstr is its msgid, a master's own pair): the word is kept as it is.
    bool kept = false;
};

struct FilePairs {
    std::string header; // the first line, which a first master starts with
    std::vector<InputPair> pairs;
    std::size_t lone_words = 0; // a word at the end without its translation line
};

// A dictionary file of these tools: the header, then pairs of lines, each
// ending in CR LF (read as the tools read a dictionary: CR or CR LF end a
// line, Ctrl-Z ends the file). A Failure, naming the line, for a file the
// tools did not write or that cannot be merged as it stands: no header,
// NUL or control bytes, a word line that is no word (the pairs out of
// step), translations in UTF-8 or other bytes that are not Big5, LF line
// ends without CR.
FilePairs read_dictionary_input(std::string_view bytes, const std::string& name);

struct PairView {
    std::string_view word;
    std::string_view translation;
    // The translation is the word itself on purpose (see InputPair::kept).
    bool kept = false;
};

// The pairs of a file as the grouping reads them: each named by an id,
// given in file order, and read again by its id.
class PairList {
public:
    virtual ~PairList() = default;
    virtual std::size_t size() const = 0;
    virtual void for_each(const std::function<void(std::uint32_t id, const PairView& pair)>& visit) const = 0;
    virtual PairView at(std::uint32_t id) const = 0;
    // The line of the pair's word.
    virtual std::size_t line_of(std::uint32_t id) const = 0;
};

// The pairs of a FilePairs, by their place in it.
class FilePairList final : public PairList {
public:
    explicit FilePairList(const FilePairs& input);
    std::size_t size() const override { return input_.pairs.size(); }
    void for_each(const std::function<void(std::uint32_t, const PairView&)>& visit) const override;
    PairView at(std::uint32_t id) const override;
    std::size_t line_of(std::uint32_t id) const override { return input_.pairs[id].line; }

private:
    const FilePairs& input_;
};

// The pairs of a dictionary file where they lie in its bytes, checked as
// read_dictionary_input checks them (the same failures): a large file read
// with no more than a few bytes a pair besides. The bytes must outlive it.
class DictionaryPairs final : public PairList {
public:
    DictionaryPairs(std::string_view bytes, const std::string& name);
    std::string_view header() const { return header_; }
    std::size_t lone_words() const { return lone_words_; }
    // A pair whose translation is its word keeps the word on purpose (the master's own pairs).
    void keep_own_words() { own_words_kept_ = true; }

    std::size_t size() const override { return pairs_; }
    void for_each(const std::function<void(std::uint32_t, const PairView&)>& visit) const override;
    PairView at(std::uint32_t id) const override;
    std::size_t line_of(std::uint32_t id) const override;

private:
    static constexpr std::size_t mark_spacing = 256;
    std::string_view bytes_; // up to a Ctrl-Z that ends the file
    std::string_view header_;
    std::size_t pairs_ = 0;
    std::size_t lone_words_ = 0;
    std::vector<std::uint32_t> line_marks_; // the line ends before each mark_spacing bytes
    bool own_words_kept_ = false;
};

} // namespace rune
