#include "container/EntryNames.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace pagrin {

namespace {

// CP949: a byte below 0x80 stands alone; 0x81-0xFE leads a pair whose
// second byte is a letter or 0x81-0xFE.
bool isCp949Trail(uint8_t byte)
{
    return (byte >= 0x41 && byte <= 0x5A) || (byte >= 0x61 && byte <= 0x7A) || (byte >= 0x81 && byte <= 0xFE);
}

// KS X 1001 proper: both bytes 0xA1-0xFE, outside the rows 0xC9 and 0xFE
// that are left to the user (ICU maps them to the private use area).
bool isKsX1001(uint8_t lead, uint8_t trail)
{
    return lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE && lead != 0xC9 && lead != 0xFE;
}

bool looksKoreanCp949(std::string_view bytes)
{
    size_t pairs = 0;
    size_t korean = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        if (lead < 0x80)
            continue;
        if (lead == 0x80 || lead == 0xFF || i + 1 >= bytes.size())
            return false;
        const auto trail = static_cast<uint8_t>(bytes[i + 1]);
        if (!isCp949Trail(trail))
            return false;
        ++pairs;
        korean += isKsX1001(lead, trail) ? 1 : 0;
        ++i;
    }
    return pairs > 0 && 2 * korean >= pairs;
}

struct Converter {
    explicit Converter(const char* name)
    {
        UErrorCode status = U_ZERO_ERROR;
        handle = ucnv_open(name, &status);
        if (U_FAILURE(status)) {
            handle = nullptr;
            return;
        }
        // A byte sequence without a character is an error, not a U+FFFD.
        ucnv_setToUCallBack(handle, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status)) {
            ucnv_close(handle);
            handle = nullptr;
        }
    }
    ~Converter()
    {
        if (handle != nullptr)
            ucnv_close(handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    UConverter* handle = nullptr;
};

// The bytes in the code page as UTF-8; none when a sequence has no
// character there.
std::optional<std::string> decode(const char* codePage, std::string_view bytes)
{
    Converter converter(codePage);
    if (converter.handle == nullptr)
        return std::nullopt;
    // Every byte gives at most one UTF-16 unit in these code pages.
    std::vector<UChar> units(bytes.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter.handle, units.data(), int32_t(units.size()), bytes.data(),
                                         int32_t(bytes.size()), &status);
    if (U_FAILURE(status) || length < 0)
        return std::nullopt;
    std::string utf8(size_t(length) * 3, '\0');
    int32_t written = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), int32_t(utf8.size()), &written, units.data(), length, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    utf8.resize(size_t(written));
    return utf8;
}

} // namespace

bool isUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto first = static_cast<uint8_t>(bytes[i]);
        if (first < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t lowest = 0;
        uint32_t code = 0;
        if (first >= 0xC2 && first <= 0xDF) {
            length = 2, lowest = 0x80, code = first & 0x1F;
        } else if (first >= 0xE0 && first <= 0xEF) {
            length = 3, lowest = 0x800, code = first & 0x0F;
        } else if (first >= 0xF0 && first <= 0xF4) {
            length = 4, lowest = 0x10000, code = first & 0x07;
        } else {
            return false;
        }
        if (bytes.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string nameFromLegacyBytes(std::string_view bytes)
{
    if (isUtf8(bytes))
        return std::string(bytes);
    if (looksKoreanCp949(bytes)) {
        if (std::optional<std::string> korean = decode("windows-949-2000", bytes))
            return *korean;
    }
    if (std::optional<std::string> dos = decode("ibm-437_P100-1995", bytes))
        return *dos;
    // ICU without its code page data: the bytes that are not ASCII become
    // U+FFFD, so the name still reads and stays the same from run to run.
    std::string replaced;
    for (const char c : bytes) {
        if (static_cast<uint8_t>(c) < 0x80)
            replaced.push_back(c);
        else
            replaced += "\xEF\xBF\xBD";
    }
    return replaced;
}

} // namespace pagrin
