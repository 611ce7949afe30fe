#pragma once
// How a picture of a book that its reader could not read is told: the
// reader's kind of trouble as the export's kind, its words beside it.

#include "container/ReadError.h"
#include "core/SkipReason.h"

namespace pagrin {

inline SkipReason skipReasonOf(const ReadError& error)
{
    SkipReason reason;
    switch (error.kind) {
    case ReadErrorKind::TooLarge:
        reason.kind = SkipKind::TooLarge;
        break;
    case ReadErrorKind::OutOfMemory:
        reason.kind = SkipKind::OutOfMemory;
        break;
    case ReadErrorKind::Unreadable:
    case ReadErrorKind::Encrypted:
        reason.kind = SkipKind::CannotRead;
        break;
    }
    reason.detail = error.detail;
    return reason;
}

} // namespace pagrin
