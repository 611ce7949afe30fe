#pragma once
// Builds action lists from SWF action records (the bodies of DoAction tags).
//
// Each record becomes an action object whose `accept` calls the reader's
// visit operation of its kind, which reads the payload. Long actions (codes
// from 0x80 up) of a kind the library does not model are skipped with their
// length and dropped; every short action (below 0x80) is kept, named or not,
// so Flash Lite's FSCommand2 (0x2D) survives a read and write.
//
// The reader never reads past its input. An action that the end of the input
// cuts short (its header, its record, a field of its payload, or a nested body
// it announces) is dropped, and reading ends there, since the input is used
// up. A Push value cut off by the end of its record is dropped; the Push keeps
// the values before it and the record is consumed whole. Bodies nested deeper
// than maxNesting are skipped whole and left empty, which bounds the recursion
// whatever the bytes. Each of these makes malformed() answer true.

#include "swf/SwfActionVisitor.h"
#include "swf/SwfBuffer.h"
#include "swf/SwfProfile.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pagrin {

class SwfActionReader : public SwfActionVisitor {
public:
    static constexpr unsigned maxNesting = 32;

    // A null `input` makes the reader create and own an empty buffer.
    explicit SwfActionReader(SwfProfile profile, SwfBuffer* input = nullptr);
    ~SwfActionReader() override;
    SwfActionReader(const SwfActionReader&) = delete;
    SwfActionReader& operator=(const SwfActionReader&) = delete;

    // A copy of the bytes becomes the input (SwfBuffer::setData).
    bool setData(const uint8_t* data, size_t length);

    // Every action up to the end of the input, End actions included, in order.
    std::unique_ptr<SwfActionList> readActionList();
    // The next action, or null for a dropped one.
    std::unique_ptr<SwfAction> readAction();

    // True when something was cut short or nested too deeply.
    bool malformed() const { return malformed_; }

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
    void visitDefineFunction(SwfActionDefineFunction& action) override;
    void visitWith(SwfActionWith& action) override;
    void visitStoreRegister(SwfActionStoreRegister& action) override;
    void visitDefineFunction2(SwfActionDefineFunction2& action) override;
    void visitTry(SwfActionTry& action) override;

private:
    SwfActionReader(SwfProfile profile, unsigned depth);
    std::unique_ptr<SwfActionList> readBody(uint16_t size);
    bool utf8() const { return profile_.utf8Strings != 0; }

    SwfProfile profile_;
    std::unique_ptr<SwfBuffer> ownedInput_;
    SwfBuffer* input_;
    unsigned depth_ = 0;
    bool malformed_ = false;
    bool actionCut_ = false;  // the action being read ran into the end
};

}  // namespace pagrin
