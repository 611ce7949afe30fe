#pragma once
// Text conversions between the local multibyte code page, UTF-16 and UTF-8.
//
// The local code page of this program is UTF-8: strings are UTF-8 in memory,
// file names included. The conversions therefore check and re-encode rather
// than translate, but they keep the program's text boundary in one place.
// None of them touches the process-wide locale, so they are safe on any thread.
//
// Malformed input (a stray continuation byte as lead, a lead byte 0xF8 and
// above, a missing continuation byte, a sequence cut short by the end, an
// overlong form, an encoded surrogate, a value above U+10FFFF, an unpaired
// UTF-16 surrogate) gives the empty string, as a conversion that produces
// nothing does. The input is never read past its end.

#include <string>
#include <string_view>

namespace pagrin {

// Local text to UTF-16; characters beyond U+FFFF become surrogate pairs.
std::u16string ansiToWide(std::string_view text);
// UTF-16 to local text; surrogate pairs become one four-byte sequence.
std::string wideToAnsi(std::u16string_view text);
// UTF-8 as stored in a movie to local text. Accepts four-byte sequences.
std::string utf8ToAnsi(std::string_view text);
// Local text to UTF-8 for a movie. Valid text passes through unchanged; a
// character beyond U+FFFF stays one four-byte sequence.
std::string ansiToUtf8(std::string_view text);

}  // namespace pagrin
