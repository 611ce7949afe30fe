#pragma once
// One clip: a picture file of the list.

#include "core/ImageFormat.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pagrin {

// Process-wide counter of clip ids (`nextClipId`): 1 at start, never reused
// during a run. Returns the id the next accepted clip will take.
int32_t nextClipIdPeek();

class Clip {
public:
    // Looks the path up and decides whether the file is a picture the list
    // takes: an existing regular file (links followed) under 4 GiB with a
    // picture extension and a non-empty name. An accepted clip takes the next
    // id; a refused one keeps id -1 and is simply discarded by its builder.
    explicit Clip(std::string path);
    virtual ~Clip() = default;

    bool isValid() const { return id > 0; }

    int32_t id = -1;                           // > 0 when accepted
    std::string name;                          // file name cut before its last '.', UTF-8
    std::string path;                          // exactly as handed in, UTF-8
    ImageFormat format = ImageFormat::None;
};

// The format for an extension such as ".JPG" (ASCII letters are lower-cased
// first); ImageFormat::None when the list does not take it.
ImageFormat imageFormatForExtension(const std::string& extension);

// The final component of a path (after its last separator).
std::string_view finalPathComponent(std::string_view path);

} // namespace pagrin
