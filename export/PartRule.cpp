/*
 * Tallies the character ids and JPEG bytes of the part in hand; closesBefore() has to be asked
 * ahead of add(), which counts ids without checking them.
 */
#include "export/PartRule.h"

#include <algorithm>

namespace pagrin {

namespace {

// A DefineBits and a DefineShape for each page.
constexpr int32_t idsPerPage = 2;

} // namespace

PartRule::PartRule(const ExportOptions& options, int32_t clipCount, int32_t idsForPages)
    : limit_(uint64_t(std::max(options.maxPartSize, 0))), clipCount_(clipCount), idsForPages_(idsForPages)
{
}

bool PartRule::closesBefore(int32_t pages) const
{
    return idsUsed_ + idsPerPage * pages > idsForPages_;
}

bool PartRule::add(int32_t index, int32_t pages, uint64_t jpegBytes)
{
    idsUsed_ += idsPerPage * pages;
    jpegBytes_ += jpegBytes;
    // With maxPartSize at 0 or below, limit_ is 0 and each clip but the last closes its part.
    return jpegBytes_ >= limit_ && index + 1 < clipCount_;
}

void PartRule::startNextPart()
{
    ++partNumber_;
    idsUsed_ = 0;
    jpegBytes_ = 0;
}

} // namespace pagrin
