#pragma once
// The hostile pictures that the export must come through: every damaged or
// hostile file with what must become of it, and good pictures among them.

#include "HostilePictures.h"

#include <string>
#include <vector>

namespace pagrin::test {

struct HostileFile {
    std::string name;   // file name with its extension; names sort in list order
    Bytes bytes;
    // The picture this file must decode as, with its own extension; empty
    // when the file must be skipped.
    Bytes reference;
    std::string referenceExtension;
    // A cut that leaves the picture whole (a GIF without its trailer) may be
    // decoded; then it must give the reference's page.
    bool maySkip = false;
    // How often the reference's pages come: a TIFF whose directory chain
    // holds two copies of its page is a book of two pages.
    int copies = 1;
};

struct HostileSetOptions {
    bool cuts = true;    // every format cut at many points
    bool bombs = true;   // the PNG decompression bombs
};

// Good pictures of every format first and last ("aa-", "zz-"), between them
// the damaged ones.
std::vector<HostileFile> hostileSet(const HostileSetOptions& options = {});

// What the set holds, for the record: counts by kind.
std::string describe(const std::vector<HostileFile>& set);

} // namespace pagrin::test
