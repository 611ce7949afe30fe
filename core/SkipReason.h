#pragma once
// Why a clip's picture could not be used. Where the trouble is met (the page
// preparer, the readers of books) it is told by its kind, with the
// library's or the system's own words beside it; the value goes unchanged to
// the front ends, each of which makes its own sentence of it.

#include <string>
#include <system_error>

namespace pagrin {

enum class SkipKind {
    CannotRead,   // the file cannot be opened or read: `error` says why
    TooLarge,     // the file is larger than any picture that is read
    NotAPicture,  // no decoder takes it: another kind of file, or a damaged picture
    OutOfMemory,  // not enough memory to make its pages
};

struct SkipReason {
    SkipKind kind = SkipKind::NotAPicture;
    std::string detail;     // the decoder's or library's own text; may be empty
    std::error_code error;  // the system's reason, for CannotRead

    friend bool operator==(const SkipReason&, const SkipReason&) = default;
};

} // namespace pagrin
