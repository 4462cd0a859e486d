// The string table, menu and dialog templates: the probe's written back
// byte for byte, cuts refused, an image name kept.
#include "core/resources/little_endian.hpp"
#include "core/resources/pe_image.hpp"
#include "core/resources/resource_texts.hpp"
#include "core/resources/resource_tree.hpp"
#include "tests/support/fixtures.hpp"

#include <gtest/gtest.h>

#include <map>

namespace rune {
namespace {

using testing::read_file;
using testing::utf16;

const std::string probe = PROBE_PATH;

TEST(TextTemplates, TheProbesTemplatesAreWrittenBackByteForByteAndNoCutOfThemIsTaken)
{
    if (probe.empty()) GTEST_SKIP() << "no MinGW tools to build the test executables";
    const std::string file = read_file(probe);
    std::size_t templates = 0;
    for (const ResourceEntry& type : read_resource_tree(read_pe_image(file), file).entries) {
        const std::uint32_t kind = type.id.number;
        if (kind != menu_resource && kind != dialog_resource && kind != string_resource) continue;
        for (const ResourceEntry& name : type.directory.entries)
            for (const ResourceEntry& language : name.directory.entries) {
                const std::string& bytes = language.data.bytes;
                ++templates;
                EXPECT_EQ(write_text_template(read_text_template(kind, bytes), [](const TemplatePiece&, std::size_t) { return std::nullopt; }), bytes);
                if (kind == string_resource) continue;
                // A menu or dialog cut short is missing some part the loader needs.
                for (std::size_t cut = 0; cut + 1 < bytes.size(); ++cut)
                    EXPECT_THROW(read_text_template(kind, bytes.substr(0, cut)), Failure) << kind << " cut at " << cut;
            }
    }
    EXPECT_EQ(templates, 8u); // six in English, two in German
}

// A dialog of one static control of the given style, its class named as
// a string, as a hand-made template may name it.
std::string dialog_with_static(std::uint32_t style)
{
    std::string bytes;
    le::append32(bytes, 0x80C80000); // a popup with a caption, no font
    le::append32(bytes, 0);
    le::append16(bytes, 1); // one control
    bytes.append(8, '\0');
    bytes += std::string(4, '\0') + utf16("Caption") + std::string(2, '\0'); // no menu, no class
    bytes.resize(le::align_up(bytes.size(), 4), '\0');
    le::append32(bytes, 0x50000000 | style);
    le::append32(bytes, 0);
    bytes.append(8, '\0');
    le::append16(bytes, 7);
    bytes += utf16("sTaTiC") + std::string(2, '\0') + utf16("PROBEICON") + std::string(4, '\0');
    return bytes;
}

TEST(TextTemplates, AStaticControlsImageNameIsNoText)
{
    for (const auto& [style, texts] : {std::pair {0x3u, 1u}, std::pair {0xEu, 1u}, std::pair {0x0u, 2u}}) {
        const TextTemplate read = read_text_template(dialog_resource, dialog_with_static(style));
        EXPECT_EQ(read.texts(), texts) << style; // the caption, and the control's text only where it shows text
    }
}


} // namespace
} // namespace rune
