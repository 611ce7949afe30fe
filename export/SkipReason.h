#pragma once
// Why a clip's picture could not be used. The engine says what kind of
// trouble it was and hands on the library's or the system's own words; each
// front end makes its own sentence of them.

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

// The reason for a picture at `path` that the page preparer refused with
// `preparerError`: the file is looked at again, so that a file the system
// will not give out is told apart, with the system's reason, from one whose
// contents are wrong.
SkipReason skipReasonFor(const std::string& path, std::string preparerError);

} // namespace pagrin
