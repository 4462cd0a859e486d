#pragma once
// The pieces of a PO file as gettext's tools write them: strings with their
// escapes, the header entry.
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// A string as a PO string's contents, escaped.
std::string po_escaped(std::string_view text);

// keyword "text" and a line end, the text escaped, added to out.
void add_po_string(std::string& out, std::string_view keyword, std::string_view text);

// The header entry of a PO file in UTF-8 for Traditional Chinese, after a
// comment line; created: the date as PO gives it ("2026-12-25 10:00+0000");
// more fields after the usual ones.
void add_po_header(std::string& out, std::string_view comment, std::string_view project, std::string_view created,
                   const std::vector<std::string>& more = {});

// Now, as a PO header gives it ("2026-12-25 10:00+0000").
std::string po_date_now();

// A text for a line of standard error: TABs and line ends as \t, \n, \r.
std::string escapes_shown(std::string_view text);

// Whether msgfmt checks the text as a C format: it holds printf's
// directives, and no numbered one (%1) of Windows messages.
bool is_c_format(std::string_view text);

} // namespace rune
