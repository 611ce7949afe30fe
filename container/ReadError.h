#pragma once
// Why a book's entry or page could not be read: the kind of trouble, which
// decides how the export tells it, and the library's own words beside it.

#include <string>

namespace pagrin {

enum class ReadErrorKind {
    Unreadable,   // damaged, cut short, changed since it was listed, or holding more than it claims
    Encrypted,    // needs a password
    TooLarge,     // larger than any entry that is read
    OutOfMemory,  // not enough memory to hold it
};

struct ReadError {
    ReadErrorKind kind = ReadErrorKind::Unreadable;
    std::string detail;
};

} // namespace pagrin
