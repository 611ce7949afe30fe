#pragma once
// Reads whole uncompressed SWF files ("FWS") back into their header values
// and top-level tag records, for checking what the writer produced. Refuses,
// with a reason, any file that is not exactly what it claims to be.

#include "swf/SwfTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pagrin {

struct SwfFileTag {
    uint16_t code = 0;
    bool longHeader = false;  // the record used the 6-byte header
    std::vector<uint8_t> body;
};

struct SwfFile {
    std::string signature;  // "FWS"
    uint8_t version = 0;
    uint32_t fileLength = 0;
    SwfRect frameRect;
    uint16_t frameRate = 0;  // 8.8 fixed point
    uint16_t frameCount = 0;
    size_t headerSize = 0;         // bytes before the first tag record
    std::vector<SwfFileTag> tags;  // in file order, the End tag included

    // The number of tags of `code`, and the n-th of them (0-based) or null.
    size_t countTags(uint16_t code) const;
    const SwfFileTag* findTag(uint16_t code, size_t nth = 0) const;
};

// Refused, with `reason` set: a short file, a signature other than "FWS"
// (compressed files are not read), a file length field that differs from the
// byte count, a frame rectangle cut short, a tag record cut short, a tag
// stream that does not end with an End tag, or bytes after the End tag.
std::optional<SwfFile> swfParseFile(std::span<const uint8_t> bytes, std::string* reason = nullptr);
// The same for the file at `path`; an unreadable file is refused too.
std::optional<SwfFile> swfReadFile(const std::string& path, std::string* reason = nullptr);

}  // namespace pagrin
