#pragma once
// A seam for the tests of killed and interrupted exports, and nothing else:
// with PAGRIN_TEST_STOP_AT set to "part:N" (right after part movie N was
// written) or "clip:N" (right after the clip at index N was converted),
// pagrin-cli stops itself with SIGSTOP at that point (on its main thread,
// which runs the export), so that a test can kill or interrupt it exactly
// there and then let it go on. Unset, it hands every call on and does
// nothing else.

#include "export/ExportJob.h"

namespace pagrin {

class TestStopPoint : public ExportListener {
public:
    explicit TestStopPoint(ExportListener& next);

    void clipConverted(int32_t index, int32_t partNumber, const std::string& name) override;
    void clipSkipped(int32_t index, const std::string& name, const SkipReason& reason) override;
    void partWritten(int32_t number, const std::string& path, uint64_t bytes) override;

private:
    ExportListener& next_;
    int32_t stopAfterPart_ = -1;
    int32_t stopAfterClip_ = -1;
};

} // namespace pagrin
