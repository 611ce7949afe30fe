// The archive reader over arbitrary bytes: the kind the bytes say, the
// listing, then every listed picture read through the one-pass cursor,
// forward (within a budget of entry bytes) and once backwards. libarchive
// reads from a file, so each input is written to one first.

#include "container/ArchiveReader.h"
#include "container/BookKind.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string scratchPath()
{
    static const std::string path = "/tmp/pagrin-fuzz-archive-" + std::to_string(::getpid()) + ".cbz";
    return path;
}

bool anyPicture(std::string_view name)
{
    return !name.empty() && name.front() != '.';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = scratchPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    (void)pagrin::bookKindOfFile(path);
    const pagrin::ArchiveListing listing = pagrin::listArchive(path, anyPicture, 64);
    if (!listing.opened && listing.damage.empty())
        __builtin_trap();  // a refusal always has its reason
    pagrin::ArchiveCursor cursor(path);
    pagrin::EntryBudget budget(pagrin::archiveEntryBudgetBytes);
    std::vector<uint8_t> bytes;
    for (const pagrin::ArchiveEntry& entry : listing.pictures) {
        pagrin::ReadError error;
        pagrin::EntryBudget::Hold hold;
        const bool read = cursor.read(entry.ordinal, entry.path, bytes, error, budget, hold);
        if (!read && (error.detail.empty() || hold.bytes() != 0))
            __builtin_trap();
        if (bytes.size() > pagrin::maxArchiveEntryBytes || hold.bytes() < bytes.size())
            __builtin_trap();
    }
    if (budget.inUse() != 0)
        __builtin_trap();  // every hold is given back
    if (!listing.pictures.empty()) {
        pagrin::ReadError error;
        cursor.read(listing.pictures.front().ordinal, listing.pictures.front().path, bytes, error);
    }
    return 0;
}
