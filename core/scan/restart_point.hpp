#pragma once
// Where a chunk of the window may be scanned from by a scanner of its own,
// and why: the place the threaded scan cuts the work at.
#include "core/scan/scan_rules.hpp"

namespace rune {

// Restart points. A chunk cannot simply be scanned from its start by a fresh
// scanner: the wordlike flag survives every clearing, so a letter long
// before can make a later candidate of digits a word (41 00 FF FF 31 00 32
// 00 33 00 34 00 01 00 gives 1234, and without the 41 00 nothing). But at a
// position p where byte p is not zero, byte p + 1 is a letter (above 64, up
// to 126) and byte p + 2 is zero, every scan is in the same state at p + 3,
// whatever came before:
// - every scan that is before p examines the pair at p: it could only step
//   over byte p with the pair whose high byte is byte p, and that pair, its
//   high byte not being zero, moves it on by one, onto p;
// - that pair clears the candidate (its high byte is byte p + 1, not zero)
//   and hands nothing on;
// - the pair at p + 1 then appends the letter, which sets the wordlike flag.
// So a fresh scanner started at p + 1 is from there on the scanner of the
// whole window, and the scanner of the bytes before, fed up to p + 1 (it
// stops at p, holding byte p), has handed on everything it ever would.
inline bool is_restart(const unsigned char* bytes)
{
    return bytes[0] != 0 && bytes[1] > letter_threshold && bytes[1] <= highest_accepted && bytes[2] == 0;
}

} // namespace rune
