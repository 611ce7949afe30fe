#pragma once
// Entry names stored as bytes with no word on their character set: ZIP
// entries without the UTF-8 flag, RAR 4 names without their Unicode form,
// and TAR names. Whatever the bytes, the name comes out as UTF-8, the same
// for the same bytes on every machine and in every locale.

#include <string>
#include <string_view>

namespace pagrin {

// Whether `bytes` are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool isUtf8(std::string_view bytes);

// The name as UTF-8:
//  - bytes that are UTF-8 already stay as they are (Info-ZIP and tar on a
//    UTF-8 system write names so);
//  - else bytes that are well-formed CP949 and look Korean are read as
//    CP949 (the code page of Korean Windows, EUC-KR included); "look
//    Korean": at least half of their double-byte characters lie in the
//    KS X 1001 rows 0xA1-0xFE (Hangul, Hanja and the usual symbols), since
//    CP949's extension also takes pairs such as "M\x82n" that are CP437
//    letters;
//  - else they are read as CP437, the code page of DOS and of the ZIP
//    format itself, which gives every byte a character.
std::string nameFromLegacyBytes(std::string_view bytes);

} // namespace pagrin
