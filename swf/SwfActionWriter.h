#pragma once
// Writes action lists as SWF action records.

#include "swf/SwfActionVisitor.h"
#include "swf/SwfBuffer.h"
#include "swf/SwfProfile.h"

#include <memory>

namespace pagrin {

class SwfActionWriter : public SwfActionVisitor {
public:
    // A null `output` makes the writer create and own a buffer of its own.
    explicit SwfActionWriter(SwfProfile profile, SwfBuffer* output = nullptr);
    ~SwfActionWriter() override;
    SwfActionWriter(const SwfActionWriter&) = delete;
    SwfActionWriter& operator=(const SwfActionWriter&) = delete;

    // Appends the records of every action of `list` (null entries skipped):
    // a code below 0x80 as its single byte, any other as code, u16 length and
    // payload. Adds no End action of its own. Nothing for a null list.
    void writeActions(const SwfActionList* list);

    SwfBuffer& output() { return *output_; }
    const SwfProfile& profile() const { return profile_; }

    void visitGotoFrame(SwfActionGotoFrame& action) override;
    void visitGoToLabel(SwfActionGoToLabel& action) override;
    void visitWaitForFrame(SwfActionWaitForFrame& action) override;
    void visitGetURL(SwfActionGetURL& action) override;
    void visitSetTarget(SwfActionSetTarget& action) override;
    void visitPush(SwfActionPush& action) override;
    void visitCall(SwfActionCall& action) override;
    void visitIf(SwfActionIf& action) override;
    void visitJump(SwfActionJump& action) override;
    void visitGetURL2(SwfActionGetURL2& action) override;
    void visitGotoFrame2(SwfActionGotoFrame2& action) override;
    void visitWaitForFrame2(SwfActionWaitForFrame2& action) override;
    void visitConstantPool(SwfActionConstantPool& action) override;
    // DefineFunction, DefineFunction2, With and Try: the record length covers
    // the fields before the bodies only; the bodies follow the record.
    void visitDefineFunction(SwfActionDefineFunction& action) override;
    void visitWith(SwfActionWith& action) override;
    void visitStoreRegister(SwfActionStoreRegister& action) override;
    void visitDefineFunction2(SwfActionDefineFunction2& action) override;
    void visitTry(SwfActionTry& action) override;

private:
    void writeRecord(uint8_t code, const SwfBuffer& payload);
    SwfBuffer writeBody(const SwfActionList* body) const;

    SwfProfile profile_;
    std::unique_ptr<SwfBuffer> ownedOutput_;
    SwfBuffer* output_;
};

}  // namespace pagrin
