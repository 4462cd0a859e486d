// Writes code page 950 as Windows' own functions give it, for the table in
// core/base/cp950_table.inc (scripts/cp950_table.sh runs it under Wine):
// "D code character" for every double-byte code that stands for a
// character, "E character code" for every character that has a code, with
// no best fit.
#include <windows.h>

#include <cstdio>

int main()
{
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail > 0x7E && trail < 0xA1) continue;
            const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            wchar_t out[4] = {};
            const int length = MultiByteToWideChar(950, MB_ERR_INVALID_CHARS, in, 2, out, 4);
            if (length == 1) std::printf("D %02X%02X %04X\n", lead, trail, static_cast<unsigned>(out[0]));
            else if (length > 1) std::printf("D %02X%02X more than one character\n", lead, trail);
        }
    for (unsigned code = 0x80; code <= 0xFFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        const wchar_t in[1] = {static_cast<wchar_t>(code)};
        char out[8] = {};
        BOOL defaulted = FALSE;
        const int length = WideCharToMultiByte(950, WC_NO_BEST_FIT_CHARS, in, 1, out, 8, nullptr, &defaulted);
        if (length == 2 && !defaulted)
            std::printf("E %04X %02X%02X\n", code, static_cast<unsigned char>(out[0]), static_cast<unsigned char>(out[1]));
    }
    return 0;
}
