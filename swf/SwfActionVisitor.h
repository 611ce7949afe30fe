#pragma once
// One operation per action kind, in the fixed slot order below; every
// operation does nothing by default, so a visitor implements only the kinds it
// needs. The 18 kinds with a payload receive their own class; the others the
// plain SwfAction. SwfActionWriter and SwfActionReader are the two visitors.

#include "swf/SwfAction.h"

namespace pagrin {

class SwfActionVisitor {
public:
    virtual void visitEnd(SwfAction&) {}                             // 0x00
    virtual void visitPlay(SwfAction&) {}                            // 0x06
    virtual void visitStop(SwfAction&) {}                            // 0x07
    virtual void visitNextFrame(SwfAction&) {}                       // 0x04
    virtual void visitPreviousFrame(SwfAction&) {}                   // 0x05
    virtual void visitGotoFrame(SwfActionGotoFrame&) {}              // 0x81
    virtual void visitGoToLabel(SwfActionGoToLabel&) {}              // 0x8C
    virtual void visitWaitForFrame(SwfActionWaitForFrame&) {}        // 0x8A
    virtual void visitGetURL(SwfActionGetURL&) {}                    // 0x83
    virtual void visitStopSounds(SwfAction&) {}                      // 0x09
    virtual void visitToggleQuality(SwfAction&) {}                   // 0x08
    virtual void visitSetTarget(SwfActionSetTarget&) {}              // 0x8B
    virtual void visitAdd(SwfAction&) {}                             // 0x0A
    virtual void visitDivide(SwfAction&) {}                          // 0x0D
    virtual void visitMultiply(SwfAction&) {}                        // 0x0C
    virtual void visitSubtract(SwfAction&) {}                        // 0x0B
    virtual void visitEquals(SwfAction&) {}                          // 0x0E
    virtual void visitLess(SwfAction&) {}                            // 0x0F
    virtual void visitAnd(SwfAction&) {}                             // 0x10
    virtual void visitNot(SwfAction&) {}                             // 0x12
    virtual void visitOr(SwfAction&) {}                              // 0x11
    virtual void visitStringAdd(SwfAction&) {}                       // 0x21
    virtual void visitStringEquals(SwfAction&) {}                    // 0x13
    virtual void visitStringExtract(SwfAction&) {}                   // 0x15
    virtual void visitStringLength(SwfAction&) {}                    // 0x14
    virtual void visitMBStringExtract(SwfAction&) {}                 // 0x35
    virtual void visitMBStringLength(SwfAction&) {}                  // 0x31
    virtual void visitStringLess(SwfAction&) {}                      // 0x29
    virtual void visitPop(SwfAction&) {}                             // 0x17
    virtual void visitPush(SwfActionPush&) {}                        // 0x96
    virtual void visitAsciiToChar(SwfAction&) {}                     // 0x33
    virtual void visitCharToAscii(SwfAction&) {}                     // 0x32
    virtual void visitToInteger(SwfAction&) {}                       // 0x18
    virtual void visitMBAsciiToChar(SwfAction&) {}                   // 0x37
    virtual void visitMBCharToAscii(SwfAction&) {}                   // 0x36
    virtual void visitCall(SwfActionCall&) {}                        // 0x9E
    virtual void visitIf(SwfActionIf&) {}                            // 0x9D
    virtual void visitJump(SwfActionJump&) {}                        // 0x99
    virtual void visitGetVariable(SwfAction&) {}                     // 0x1C
    virtual void visitSetVariable(SwfAction&) {}                     // 0x1D
    virtual void visitGetURL2(SwfActionGetURL2&) {}                  // 0x9A
    virtual void visitGetProperty(SwfAction&) {}                     // 0x22
    virtual void visitGotoFrame2(SwfActionGotoFrame2&) {}            // 0x9F
    virtual void visitRemoveSprite(SwfAction&) {}                    // 0x25
    virtual void visitSetProperty(SwfAction&) {}                     // 0x23
    virtual void visitSetTarget2(SwfAction&) {}                      // 0x20
    virtual void visitStartDrag(SwfAction&) {}                       // 0x27
    virtual void visitWaitForFrame2(SwfActionWaitForFrame2&) {}      // 0x8D
    virtual void visitCloneSprite(SwfAction&) {}                     // 0x24
    virtual void visitEndDrag(SwfAction&) {}                         // 0x28
    virtual void visitGetTime(SwfAction&) {}                         // 0x34
    virtual void visitRandomNumber(SwfAction&) {}                    // 0x30
    virtual void visitTrace(SwfAction&) {}                           // 0x26
    virtual void visitCallFunction(SwfAction&) {}                    // 0x3D
    virtual void visitCallMethod(SwfAction&) {}                      // 0x52
    virtual void visitConstantPool(SwfActionConstantPool&) {}        // 0x88
    virtual void visitDefineFunction(SwfActionDefineFunction&) {}    // 0x9B
    virtual void visitDefineLocal(SwfAction&) {}                     // 0x3C
    virtual void visitDefineLocal2(SwfAction&) {}                    // 0x41
    virtual void visitDelete(SwfAction&) {}                          // 0x3A
    virtual void visitDelete2(SwfAction&) {}                         // 0x3B
    virtual void visitEnumerate(SwfAction&) {}                       // 0x46
    virtual void visitEquals2(SwfAction&) {}                         // 0x49
    virtual void visitGetMember(SwfAction&) {}                       // 0x4E
    virtual void visitInitArray(SwfAction&) {}                       // 0x42
    virtual void visitInitObject(SwfAction&) {}                      // 0x43
    virtual void visitNewMethod(SwfAction&) {}                       // 0x53
    virtual void visitNewObject(SwfAction&) {}                       // 0x40
    virtual void visitSetMember(SwfAction&) {}                       // 0x4F
    virtual void visitTargetPath(SwfAction&) {}                      // 0x45
    virtual void visitWith(SwfActionWith&) {}                        // 0x94
    virtual void visitToNumber(SwfAction&) {}                        // 0x4A
    virtual void visitToString(SwfAction&) {}                        // 0x4B
    virtual void visitTypeOf(SwfAction&) {}                          // 0x44
    virtual void visitAdd2(SwfAction&) {}                            // 0x47
    virtual void visitLess2(SwfAction&) {}                           // 0x48
    virtual void visitModulo(SwfAction&) {}                          // 0x3F
    virtual void visitBitAnd(SwfAction&) {}                          // 0x60
    virtual void visitBitLShift(SwfAction&) {}                       // 0x63
    virtual void visitBitOr(SwfAction&) {}                           // 0x61
    virtual void visitBitRShift(SwfAction&) {}                       // 0x64
    virtual void visitBitURShift(SwfAction&) {}                      // 0x65
    virtual void visitBitXor(SwfAction&) {}                          // 0x62
    virtual void visitDecrement(SwfAction&) {}                       // 0x51
    virtual void visitIncrement(SwfAction&) {}                       // 0x50
    virtual void visitPushDuplicate(SwfAction&) {}                   // 0x4C
    virtual void visitReturn(SwfAction&) {}                          // 0x3E
    virtual void visitStackSwap(SwfAction&) {}                       // 0x4D
    virtual void visitStoreRegister(SwfActionStoreRegister&) {}      // 0x87
    virtual void visitInstanceOf(SwfAction&) {}                      // 0x54
    virtual void visitEnumerate2(SwfAction&) {}                      // 0x55
    virtual void visitStrictEquals(SwfAction&) {}                    // 0x66
    virtual void visitGreater(SwfAction&) {}                         // 0x67
    virtual void visitStringGreater(SwfAction&) {}                   // 0x68
    virtual void visitDefineFunction2(SwfActionDefineFunction2&) {}  // 0x8E
    virtual void visitExtends(SwfAction&) {}                         // 0x69
    virtual void visitCastOp(SwfAction&) {}                          // 0x2B
    virtual void visitImplementsOp(SwfAction&) {}                    // 0x2C
    virtual void visitTry(SwfActionTry&) {}                          // 0x8F
    virtual void visitThrow(SwfAction&) {}                           // 0x2A

    virtual ~SwfActionVisitor() = default;
};

}  // namespace pagrin
