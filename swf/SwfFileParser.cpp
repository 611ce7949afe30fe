/*
 * Turns the bytes of an uncompressed SWF file into an SwfFile, checking what the file claims
 * before going on. swfReadFile loads the bytes and hands them to swfParseFile, which reads the
 * header through an SwfBuffer and then walks the tag records behind it. Refusals go through one
 * helper that fills in the optional reason. The header size joins the two halves: the record
 * reader starts there, and the byte positions in the messages are counted from it.
 */
#include "swf/SwfFileParser.h"

#include "swf/SwfBuffer.h"
#include "swf/SwfTagCode.h"
#include "swf/SwfTagStream.h"

#include <fstream>
#include <iterator>

namespace pagrin {

size_t SwfFile::countTags(uint16_t code) const
{
    size_t count = 0;
    for (const SwfFileTag& tag : tags) {
        if (tag.code == code)
            ++count;
    }
    return count;
}

const SwfFileTag* SwfFile::findTag(uint16_t code, size_t nth) const
{
    for (const SwfFileTag& tag : tags) {
        // The && lowers nth on matching tags only: with nth 1, the first match brings it to 0 and
        // the second is returned.
        if (tag.code == code && nth-- == 0)
            return &tag;
    }
    return nullptr;
}

namespace {

std::optional<SwfFile> refuse(std::string* reason, std::string why)
{
    if (reason != nullptr)
        *reason = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<SwfFile> swfParseFile(std::span<const uint8_t> bytes, std::string* reason)
{
    // Signature (3), version (1) and length (4) make 8 bytes, so the signature copy below cannot
    // run past the end.
    if (bytes.size() < 8)
        return refuse(reason, "the file is too short for a SWF header");
    SwfFile file;
    file.signature.assign(bytes.begin(), bytes.begin() + 3);
    if (file.signature == "CWS")
        return refuse(reason, "compressed SWF files are not read");
    if (file.signature != "FWS")
        return refuse(reason, "the file does not start with FWS");

    SwfBuffer header;
    header.setData(bytes.data(), bytes.size());
    header.skip(3);
    file.version = header.readU8();
    file.fileLength = header.readU32();
    if (file.fileLength != bytes.size())
        return refuse(reason, "the file length field says " + std::to_string(file.fileLength) + " bytes, the file has "
                                  + std::to_string(bytes.size()));
    file.frameRect = header.readRect();
    file.frameRate = header.readU16();
    file.frameCount = header.readU16();
    if (header.shortRead())
        return refuse(reason, "the file header is cut short");
    // The frame rectangle is bit-packed and varies in size, so the start of the tags is known only
    // after reading it.
    file.headerSize = header.position();

    SwfTagRecordReader records(bytes.subspan(file.headerSize));
    SwfTagRecord record;
    bool ended = false;
    while (!ended && records.next(record)) {
        SwfFileTag tag;
        tag.code = record.code;
        tag.longHeader = record.headerSize == 6;
        tag.body.assign(record.body, record.body + record.length);
        file.tags.push_back(std::move(tag));
        ended = record.code == SwfTagCode::End;
    }
    // Tested before the missing End tag, since a cut record also leaves `ended` false and this
    // reason is the more exact one.
    if (records.cutShort())
        return refuse(reason, "the tag record at byte " + std::to_string(file.headerSize + records.position())
                                  + " is cut short");
    if (!ended)
        return refuse(reason, "the tag stream does not end with an End tag");
    if (!records.atEnd())
        return refuse(reason, std::to_string(bytes.size() - file.headerSize - records.position())
                                  + " bytes follow the End tag");
    return file;
}

std::optional<SwfFile> swfReadFile(const std::string& path, std::string* reason)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return refuse(reason, "cannot open " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return refuse(reason, "cannot read " + path);
    return swfParseFile(bytes, reason);
}

}  // namespace pagrin
