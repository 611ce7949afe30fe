#include "swf/SwfAction.h"

#include "swf/SwfActionVisitor.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace pagrin {

void SwfAction::accept(SwfActionVisitor& visitor)
{
    switch (code) {
    case 0x00:
        visitor.visitEnd(*this);
        break;
    case 0x06:
        visitor.visitPlay(*this);
        break;
    case 0x07:
        visitor.visitStop(*this);
        break;
    case 0x04:
        visitor.visitNextFrame(*this);
        break;
    case 0x05:
        visitor.visitPreviousFrame(*this);
        break;
    case 0x09:
        visitor.visitStopSounds(*this);
        break;
    case 0x08:
        visitor.visitToggleQuality(*this);
        break;
    case 0x0A:
        visitor.visitAdd(*this);
        break;
    case 0x0D:
        visitor.visitDivide(*this);
        break;
    case 0x0C:
        visitor.visitMultiply(*this);
        break;
    case 0x0B:
        visitor.visitSubtract(*this);
        break;
    case 0x0E:
        visitor.visitEquals(*this);
        break;
    case 0x0F:
        visitor.visitLess(*this);
        break;
    case 0x10:
        visitor.visitAnd(*this);
        break;
    case 0x12:
        visitor.visitNot(*this);
        break;
    case 0x11:
        visitor.visitOr(*this);
        break;
    case 0x21:
        visitor.visitStringAdd(*this);
        break;
    case 0x13:
        visitor.visitStringEquals(*this);
        break;
    case 0x15:
        visitor.visitStringExtract(*this);
        break;
    case 0x14:
        visitor.visitStringLength(*this);
        break;
    case 0x35:
        visitor.visitMBStringExtract(*this);
        break;
    case 0x31:
        visitor.visitMBStringLength(*this);
        break;
    case 0x29:
        visitor.visitStringLess(*this);
        break;
    case 0x17:
        visitor.visitPop(*this);
        break;
    case 0x33:
        visitor.visitAsciiToChar(*this);
        break;
    case 0x32:
        visitor.visitCharToAscii(*this);
        break;
    case 0x18:
        visitor.visitToInteger(*this);
        break;
    case 0x37:
        visitor.visitMBAsciiToChar(*this);
        break;
    case 0x36:
        visitor.visitMBCharToAscii(*this);
        break;
    case 0x1C:
        visitor.visitGetVariable(*this);
        break;
    case 0x1D:
        visitor.visitSetVariable(*this);
        break;
    case 0x22:
        visitor.visitGetProperty(*this);
        break;
    case 0x25:
        visitor.visitRemoveSprite(*this);
        break;
    case 0x23:
        visitor.visitSetProperty(*this);
        break;
    case 0x20:
        visitor.visitSetTarget2(*this);
        break;
    case 0x27:
        visitor.visitStartDrag(*this);
        break;
    case 0x24:
        visitor.visitCloneSprite(*this);
        break;
    case 0x28:
        visitor.visitEndDrag(*this);
        break;
    case 0x34:
        visitor.visitGetTime(*this);
        break;
    case 0x30:
        visitor.visitRandomNumber(*this);
        break;
    case 0x26:
        visitor.visitTrace(*this);
        break;
    case 0x3D:
        visitor.visitCallFunction(*this);
        break;
    case 0x52:
        visitor.visitCallMethod(*this);
        break;
    case 0x3C:
        visitor.visitDefineLocal(*this);
        break;
    case 0x41:
        visitor.visitDefineLocal2(*this);
        break;
    case 0x3A:
        visitor.visitDelete(*this);
        break;
    case 0x3B:
        visitor.visitDelete2(*this);
        break;
    case 0x46:
        visitor.visitEnumerate(*this);
        break;
    case 0x49:
        visitor.visitEquals2(*this);
        break;
    case 0x4E:
        visitor.visitGetMember(*this);
        break;
    case 0x42:
        visitor.visitInitArray(*this);
        break;
    case 0x43:
        visitor.visitInitObject(*this);
        break;
    case 0x53:
        visitor.visitNewMethod(*this);
        break;
    case 0x40:
        visitor.visitNewObject(*this);
        break;
    case 0x4F:
        visitor.visitSetMember(*this);
        break;
    case 0x45:
        visitor.visitTargetPath(*this);
        break;
    case 0x4A:
        visitor.visitToNumber(*this);
        break;
    case 0x4B:
        visitor.visitToString(*this);
        break;
    case 0x44:
        visitor.visitTypeOf(*this);
        break;
    case 0x47:
        visitor.visitAdd2(*this);
        break;
    case 0x48:
        visitor.visitLess2(*this);
        break;
    case 0x3F:
        visitor.visitModulo(*this);
        break;
    case 0x60:
        visitor.visitBitAnd(*this);
        break;
    case 0x63:
        visitor.visitBitLShift(*this);
        break;
    case 0x61:
        visitor.visitBitOr(*this);
        break;
    case 0x64:
        visitor.visitBitRShift(*this);
        break;
    case 0x65:
        visitor.visitBitURShift(*this);
        break;
    case 0x62:
        visitor.visitBitXor(*this);
        break;
    case 0x51:
        visitor.visitDecrement(*this);
        break;
    case 0x50:
        visitor.visitIncrement(*this);
        break;
    case 0x4C:
        visitor.visitPushDuplicate(*this);
        break;
    case 0x3E:
        visitor.visitReturn(*this);
        break;
    case 0x4D:
        visitor.visitStackSwap(*this);
        break;
    case 0x54:
        visitor.visitInstanceOf(*this);
        break;
    case 0x55:
        visitor.visitEnumerate2(*this);
        break;
    case 0x66:
        visitor.visitStrictEquals(*this);
        break;
    case 0x67:
        visitor.visitGreater(*this);
        break;
    case 0x68:
        visitor.visitStringGreater(*this);
        break;
    case 0x69:
        visitor.visitExtends(*this);
        break;
    case 0x2B:
        visitor.visitCastOp(*this);
        break;
    case 0x2C:
        visitor.visitImplementsOp(*this);
        break;
    case 0x2A:
        visitor.visitThrow(*this);
        break;
    default:
        break;  // no kind of its own, or a payload code on a plain action
    }
}

void SwfActionGotoFrame::accept(SwfActionVisitor& visitor)
{
    visitor.visitGotoFrame(*this);
}

void SwfActionGoToLabel::accept(SwfActionVisitor& visitor)
{
    visitor.visitGoToLabel(*this);
}

void SwfActionWaitForFrame::accept(SwfActionVisitor& visitor)
{
    visitor.visitWaitForFrame(*this);
}

void SwfActionGetURL::accept(SwfActionVisitor& visitor)
{
    visitor.visitGetURL(*this);
}

void SwfActionSetTarget::accept(SwfActionVisitor& visitor)
{
    visitor.visitSetTarget(*this);
}

void SwfActionPush::accept(SwfActionVisitor& visitor)
{
    visitor.visitPush(*this);
}

void SwfActionCall::accept(SwfActionVisitor& visitor)
{
    visitor.visitCall(*this);
}

void SwfActionIf::accept(SwfActionVisitor& visitor)
{
    visitor.visitIf(*this);
}

void SwfActionJump::accept(SwfActionVisitor& visitor)
{
    visitor.visitJump(*this);
}

void SwfActionGetURL2::accept(SwfActionVisitor& visitor)
{
    visitor.visitGetURL2(*this);
}

void SwfActionGotoFrame2::accept(SwfActionVisitor& visitor)
{
    visitor.visitGotoFrame2(*this);
}

void SwfActionWaitForFrame2::accept(SwfActionVisitor& visitor)
{
    visitor.visitWaitForFrame2(*this);
}

void SwfActionConstantPool::accept(SwfActionVisitor& visitor)
{
    visitor.visitConstantPool(*this);
}

void SwfActionDefineFunction::accept(SwfActionVisitor& visitor)
{
    visitor.visitDefineFunction(*this);
}

void SwfActionWith::accept(SwfActionVisitor& visitor)
{
    visitor.visitWith(*this);
}

void SwfActionStoreRegister::accept(SwfActionVisitor& visitor)
{
    visitor.visitStoreRegister(*this);
}

void SwfActionDefineFunction2::accept(SwfActionVisitor& visitor)
{
    visitor.visitDefineFunction2(*this);
}

void SwfActionTry::accept(SwfActionVisitor& visitor)
{
    visitor.visitTry(*this);
}

SwfActionDefineFunction2::SwfActionDefineFunction2() : SwfAction(SwfActionCode::DefineFunction2) {}
SwfActionDefineFunction2::~SwfActionDefineFunction2() = default;
SwfActionTry::SwfActionTry() : SwfAction(SwfActionCode::Try) {}
SwfActionTry::~SwfActionTry() = default;
SwfActionWith::SwfActionWith() : SwfAction(SwfActionCode::With) {}
SwfActionWith::~SwfActionWith() = default;
SwfActionDefineFunction::SwfActionDefineFunction() : SwfAction(SwfActionCode::DefineFunction) {}
SwfActionDefineFunction::~SwfActionDefineFunction() = default;

SwfPushValue SwfPushValue::fromString(std::string_view text)
{
    SwfPushValue value;
    value.type = String;
    value.text = std::string(text);
    return value;
}

SwfPushValue SwfPushValue::fromFloat(float number)
{
    SwfPushValue value;
    value.type = Float;
    value.number = std::bit_cast<uint32_t>(number);
    return value;
}

SwfPushValue SwfPushValue::fromDouble(double number)
{
    SwfPushValue value;
    value.type = Double;
    value.number = std::bit_cast<uint64_t>(number);
    return value;
}

SwfPushValue SwfPushValue::fromInteger(int32_t number)
{
    SwfPushValue value;
    value.type = Integer;
    value.number = static_cast<uint32_t>(number);
    return value;
}

SwfPushValue SwfPushValue::fromBoolean(bool flag)
{
    SwfPushValue value;
    value.type = Boolean;
    value.number = flag ? 1 : 0;
    return value;
}

SwfPushValue SwfPushValue::fromRegister(uint8_t registerNumber)
{
    SwfPushValue value;
    value.type = Register;
    value.number = registerNumber;
    return value;
}

SwfPushValue SwfPushValue::fromConstant(uint16_t index)
{
    SwfPushValue value;
    value.type = index < 256 ? Constant8 : Constant16;
    value.number = index;
    return value;
}

SwfPushValue SwfPushValue::null()
{
    SwfPushValue value;
    value.type = Null;
    return value;
}

SwfPushValue SwfPushValue::undefined()
{
    SwfPushValue value;
    value.type = Undefined;
    return value;
}

float SwfPushValue::asFloat() const
{
    return std::bit_cast<float>(static_cast<uint32_t>(number));
}

double SwfPushValue::asDouble() const
{
    return std::bit_cast<double>(number);
}

SwfAction* SwfActionList::at(size_t index) const
{
    return index < actions.size() ? actions[index].get() : nullptr;
}

SwfAction* SwfActionList::append(std::unique_ptr<SwfAction> action)
{
    if (!action)
        return nullptr;
    actions.push_back(std::move(action));
    return actions.back().get();
}

SwfAction& SwfActionList::add(uint8_t code)
{
    actions.push_back(std::make_unique<SwfAction>(code));
    return *actions.back();
}

SwfActionPush& SwfActionList::addPushString(std::string_view text)
{
    auto& push = add<SwfActionPush>();
    push.values.push_back(SwfPushValue::fromString(text));
    return push;
}

SwfAction& SwfActionList::addSetVariable()
{
    return add(SwfActionCode::SetVariable);
}

void SwfActionList::insertAll(size_t index, SwfActionList& other)
{
    if (&other == this)
        return;
    index = std::min(index, actions.size());
    actions.insert(actions.begin() + static_cast<std::ptrdiff_t>(index), std::make_move_iterator(other.actions.begin()),
                   std::make_move_iterator(other.actions.end()));
    other.actions.clear();
}

}  // namespace pagrin
