/*
 * Passes export events on to the wrapped listener, and stops the process after the one clip or
 * part chosen at construction.
 */
#include "cli/TestStopPoint.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace pagrin {

TestStopPoint::TestStopPoint(ExportListener& next) : next_(next)
{
    const char* point = std::getenv("PAGRIN_TEST_STOP_AT");
    if (point == nullptr)
        return;
    // "part:12" makes 12 the part to stop after and leaves the clip at -1.
    if (std::strncmp(point, "part:", 5) == 0)
        stopAfterPart_ = std::atoi(point + 5);
    else if (std::strncmp(point, "clip:", 5) == 0)
        stopAfterClip_ = std::atoi(point + 5);
}

void TestStopPoint::clipConverted(int32_t index, int32_t partNumber, const std::string& name)
{
    next_.clipConverted(index, partNumber, name);
    // The listener has already been told of the clip; raise() returns once SIGCONT arrives, and
    // the export goes on.
    if (index == stopAfterClip_)
        std::raise(SIGSTOP);
}

void TestStopPoint::clipSkipped(int32_t index, const std::string& name, const SkipReason& reason)
{
    next_.clipSkipped(index, name, reason);
}

void TestStopPoint::partWritten(int32_t number, const std::string& path, uint64_t bytes)
{
    next_.partWritten(number, path, bytes);
    if (number == stopAfterPart_)
        std::raise(SIGSTOP);
}

} // namespace pagrin
