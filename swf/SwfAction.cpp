/*
 * Sends each SWF action to the visitor method for its kind, and builds the values and lists that
 * action code is made of. Plain actions share one class and are told apart by their code, while
 * actions with a type of their own each define an accept that names its visitor method directly.
 * Push values keep numeric kinds as raw bits in one field, so the type must be read before the
 * number means anything. A list owns its actions through unique pointers, and the pointers and
 * references it hands out are borrowed from it.
 */
#include "swf/SwfAction.h"

#include "swf/SwfActionVisitor.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace pagrin {

void SwfAction::accept(SwfActionVisitor& visitor)
{
    // The code alone picks the method, since one class stands for all of these actions. A new
    // plain action needs a case here as well as a visitor method, or visitors will never be told
    // of it.
    switch (code) {
    case SwfActionCode::End:
        visitor.visitEnd(*this);
        break;
    case SwfActionCode::Play:
        visitor.visitPlay(*this);
        break;
    case SwfActionCode::Stop:
        visitor.visitStop(*this);
        break;
    case SwfActionCode::NextFrame:
        visitor.visitNextFrame(*this);
        break;
    case SwfActionCode::PreviousFrame:
        visitor.visitPreviousFrame(*this);
        break;
    case SwfActionCode::StopSounds:
        visitor.visitStopSounds(*this);
        break;
    case SwfActionCode::ToggleQuality:
        visitor.visitToggleQuality(*this);
        break;
    case SwfActionCode::Add:
        visitor.visitAdd(*this);
        break;
    case SwfActionCode::Divide:
        visitor.visitDivide(*this);
        break;
    case SwfActionCode::Multiply:
        visitor.visitMultiply(*this);
        break;
    case SwfActionCode::Subtract:
        visitor.visitSubtract(*this);
        break;
    case SwfActionCode::Equals:
        visitor.visitEquals(*this);
        break;
    case SwfActionCode::Less:
        visitor.visitLess(*this);
        break;
    case SwfActionCode::And:
        visitor.visitAnd(*this);
        break;
    case SwfActionCode::Not:
        visitor.visitNot(*this);
        break;
    case SwfActionCode::Or:
        visitor.visitOr(*this);
        break;
    case SwfActionCode::StringAdd:
        visitor.visitStringAdd(*this);
        break;
    case SwfActionCode::StringEquals:
        visitor.visitStringEquals(*this);
        break;
    case SwfActionCode::StringExtract:
        visitor.visitStringExtract(*this);
        break;
    case SwfActionCode::StringLength:
        visitor.visitStringLength(*this);
        break;
    case SwfActionCode::MBStringExtract:
        visitor.visitMBStringExtract(*this);
        break;
    case SwfActionCode::MBStringLength:
        visitor.visitMBStringLength(*this);
        break;
    case SwfActionCode::StringLess:
        visitor.visitStringLess(*this);
        break;
    case SwfActionCode::Pop:
        visitor.visitPop(*this);
        break;
    case SwfActionCode::AsciiToChar:
        visitor.visitAsciiToChar(*this);
        break;
    case SwfActionCode::CharToAscii:
        visitor.visitCharToAscii(*this);
        break;
    case SwfActionCode::ToInteger:
        visitor.visitToInteger(*this);
        break;
    case SwfActionCode::MBAsciiToChar:
        visitor.visitMBAsciiToChar(*this);
        break;
    case SwfActionCode::MBCharToAscii:
        visitor.visitMBCharToAscii(*this);
        break;
    case SwfActionCode::GetVariable:
        visitor.visitGetVariable(*this);
        break;
    case SwfActionCode::SetVariable:
        visitor.visitSetVariable(*this);
        break;
    case SwfActionCode::GetProperty:
        visitor.visitGetProperty(*this);
        break;
    case SwfActionCode::RemoveSprite:
        visitor.visitRemoveSprite(*this);
        break;
    case SwfActionCode::SetProperty:
        visitor.visitSetProperty(*this);
        break;
    case SwfActionCode::SetTarget2:
        visitor.visitSetTarget2(*this);
        break;
    case SwfActionCode::StartDrag:
        visitor.visitStartDrag(*this);
        break;
    case SwfActionCode::CloneSprite:
        visitor.visitCloneSprite(*this);
        break;
    case SwfActionCode::EndDrag:
        visitor.visitEndDrag(*this);
        break;
    case SwfActionCode::GetTime:
        visitor.visitGetTime(*this);
        break;
    case SwfActionCode::RandomNumber:
        visitor.visitRandomNumber(*this);
        break;
    case SwfActionCode::Trace:
        visitor.visitTrace(*this);
        break;
    case SwfActionCode::CallFunction:
        visitor.visitCallFunction(*this);
        break;
    case SwfActionCode::CallMethod:
        visitor.visitCallMethod(*this);
        break;
    case SwfActionCode::DefineLocal:
        visitor.visitDefineLocal(*this);
        break;
    case SwfActionCode::DefineLocal2:
        visitor.visitDefineLocal2(*this);
        break;
    case SwfActionCode::Delete:
        visitor.visitDelete(*this);
        break;
    case SwfActionCode::Delete2:
        visitor.visitDelete2(*this);
        break;
    case SwfActionCode::Enumerate:
        visitor.visitEnumerate(*this);
        break;
    case SwfActionCode::Equals2:
        visitor.visitEquals2(*this);
        break;
    case SwfActionCode::GetMember:
        visitor.visitGetMember(*this);
        break;
    case SwfActionCode::InitArray:
        visitor.visitInitArray(*this);
        break;
    case SwfActionCode::InitObject:
        visitor.visitInitObject(*this);
        break;
    case SwfActionCode::NewMethod:
        visitor.visitNewMethod(*this);
        break;
    case SwfActionCode::NewObject:
        visitor.visitNewObject(*this);
        break;
    case SwfActionCode::SetMember:
        visitor.visitSetMember(*this);
        break;
    case SwfActionCode::TargetPath:
        visitor.visitTargetPath(*this);
        break;
    case SwfActionCode::ToNumber:
        visitor.visitToNumber(*this);
        break;
    case SwfActionCode::ToString:
        visitor.visitToString(*this);
        break;
    case SwfActionCode::TypeOf:
        visitor.visitTypeOf(*this);
        break;
    // Kept apart from Add because the two differ on strings: Add works on numbers, while Add2
    // joins its operands when one of them is a string. A visitor must not treat them as the same
    // operation.
    case SwfActionCode::Add2:
        visitor.visitAdd2(*this);
        break;
    case SwfActionCode::Less2:
        visitor.visitLess2(*this);
        break;
    case SwfActionCode::Modulo:
        visitor.visitModulo(*this);
        break;
    case SwfActionCode::BitAnd:
        visitor.visitBitAnd(*this);
        break;
    case SwfActionCode::BitLShift:
        visitor.visitBitLShift(*this);
        break;
    case SwfActionCode::BitOr:
        visitor.visitBitOr(*this);
        break;
    case SwfActionCode::BitRShift:
        visitor.visitBitRShift(*this);
        break;
    // Differs from BitRShift on negative operands, as it fills with zeros instead of the sign: -1
    // shifted right by 28 gives 15 here and stays -1 there.
    case SwfActionCode::BitURShift:
        visitor.visitBitURShift(*this);
        break;
    case SwfActionCode::BitXor:
        visitor.visitBitXor(*this);
        break;
    case SwfActionCode::Decrement:
        visitor.visitDecrement(*this);
        break;
    case SwfActionCode::Increment:
        visitor.visitIncrement(*this);
        break;
    case SwfActionCode::PushDuplicate:
        visitor.visitPushDuplicate(*this);
        break;
    case SwfActionCode::Return:
        visitor.visitReturn(*this);
        break;
    case SwfActionCode::StackSwap:
        visitor.visitStackSwap(*this);
        break;
    case SwfActionCode::InstanceOf:
        visitor.visitInstanceOf(*this);
        break;
    case SwfActionCode::Enumerate2:
        visitor.visitEnumerate2(*this);
        break;
    case SwfActionCode::StrictEquals:
        visitor.visitStrictEquals(*this);
        break;
    case SwfActionCode::Greater:
        visitor.visitGreater(*this);
        break;
    case SwfActionCode::StringGreater:
        visitor.visitStringGreater(*this);
        break;
    case SwfActionCode::Extends:
        visitor.visitExtends(*this);
        break;
    case SwfActionCode::CastOp:
        visitor.visitCastOp(*this);
        break;
    case SwfActionCode::ImplementsOp:
        visitor.visitImplementsOp(*this);
        break;
    case SwfActionCode::Throw:
        visitor.visitThrow(*this);
        break;
    // The visitor gets no call and no error here. For example, add(SwfActionCode::Try) makes a
    // plain SwfAction, not a SwfActionTry, so accepting it ends in this branch and visitTry is not
    // reached.
    default:
        break;  // no kind of its own, or a payload code on a plain action
    }
}

// Here the type of the object decides and the code is not looked at. Because *this already has the
// derived type, the visitor receives it without a cast; the accept methods below work the same
// way.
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

// Reported apart from SwfActionWaitForFrame, so a visitor that cares about waiting for frames has
// to handle both methods.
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

// A function definition can arrive by this method or by visitDefineFunction. A visitor that
// collects or rewrites functions must implement both, or it will miss some.
void SwfActionDefineFunction2::accept(SwfActionVisitor& visitor)
{
    visitor.visitDefineFunction2(*this);
}

// Makes one call and walks nothing itself, so a visitor that wants to go deeper has to do that in
// its own method.
void SwfActionTry::accept(SwfActionVisitor& visitor)
{
    visitor.visitTry(*this);
}

// The constructors in this group fix the code that belongs to the type, so a new object's code
// agrees with the visitor method its accept will call.
SwfActionDefineFunction2::SwfActionDefineFunction2() : SwfAction(SwfActionCode::DefineFunction2) {}
// Defaulted here instead of at its declaration, so the members' destructors are needed in this
// source file and not wherever the type is used.
SwfActionDefineFunction2::~SwfActionDefineFunction2() = default;
SwfActionTry::SwfActionTry() : SwfAction(SwfActionCode::Try) {}
SwfActionTry::~SwfActionTry() = default;
SwfActionWith::SwfActionWith() : SwfAction(SwfActionCode::With) {}
SwfActionWith::~SwfActionWith() = default;
SwfActionDefineFunction::SwfActionDefineFunction() : SwfAction(SwfActionCode::DefineFunction) {}
SwfActionDefineFunction::~SwfActionDefineFunction() = default;

// Copies the characters, so the view passed in need not outlive the value.
SwfPushValue SwfPushValue::fromString(std::string_view text)
{
    SwfPushValue value;
    value.type = String;
    value.text = std::string(text);
    return value;
}

// Stores the bit pattern, not the numeric value: 1.0f becomes 0x3F800000 in the low 32 bits. Only
// asFloat turns it back.
SwfPushValue SwfPushValue::fromFloat(float number)
{
    SwfPushValue value;
    value.type = Float;
    value.number = std::bit_cast<uint32_t>(number);
    return value;
}

// Uses all 64 bits of the number: 1.0 becomes 0x3FF0000000000000.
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
    // Going through uint32_t keeps the upper half zero: -1 is stored as 0xFFFFFFFF, not as 64 one
    // bits. A reader has to cast back to int32_t to recover the sign.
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
    // Picks the narrower kind whenever the index fits in one byte: 255 gives Constant8, 256 gives
    // Constant16. Code that looks for constants must accept both types.
    value.type = index < 256 ? Constant8 : Constant16;
    value.number = index;
    return value;
}

// The type says everything; the number and text keep their initial values and carry no meaning.
// The same holds for undefined, which has its own type so that the two stay distinct.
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

// Reinterprets the low 32 bits without checking the type, so it is meaningful only for a Float
// value. On a Double holding 1.0 it would see the low half, which is zero, and return 0.
float SwfPushValue::asFloat() const
{
    return std::bit_cast<float>(static_cast<uint32_t>(number));
}

// Likewise unchecked and meant for Double values: an Integer is not converted but has its bits
// read as a double.
double SwfPushValue::asDouble() const
{
    return std::bit_cast<double>(number);
}

// An index past the end gives null instead of failing, so callers can probe beyond the last
// action. The list keeps ownership of what it returns.
SwfAction* SwfActionList::at(size_t index) const
{
    return index < actions.size() ? actions[index].get() : nullptr;
}

SwfAction* SwfActionList::append(std::unique_ptr<SwfAction> action)
{
    // Null is refused, so this method adds no empty entry; the caller sees null come back and the
    // list is unchanged.
    if (!action)
        return nullptr;
    actions.push_back(std::move(action));
    // Read from the list because the parameter is empty after the move. The pointer survives later
    // growth of the vector, which moves the owning pointers and not the actions.
    return actions.back().get();
}

// Makes a plain action whatever the code, so it suits codes that accept handles in its switch.
// Actions with a type of their own need that type.
SwfAction& SwfActionList::add(uint8_t code)
{
    actions.push_back(std::make_unique<SwfAction>(code));
    return *actions.back();
}

// Returns the push action itself, so the caller can append more values to it.
SwfActionPush& SwfActionList::addPushString(std::string_view text)
{
    auto& push = add<SwfActionPush>();
    push.values.push_back(SwfPushValue::fromString(text));
    return push;
}

// SetVariable takes its operands from the stack, so the name and then the value must have been
// pushed by earlier actions.
SwfAction& SwfActionList::addSetVariable()
{
    return add(SwfActionCode::SetVariable);
}

void SwfActionList::insertAll(size_t index, SwfActionList& other)
{
    // Inserting a vector's own range into itself is not allowed, and the clear at the end would
    // empty the list.
    if (&other == this)
        return;
    // Must come before the iterator is formed, as one past the end would be undefined. With 3
    // actions, an index of 10 becomes 3 and the insertion is an append.
    index = std::min(index, actions.size());
    actions.insert(actions.begin() + static_cast<std::ptrdiff_t>(index), std::make_move_iterator(other.actions.begin()),
                   std::make_move_iterator(other.actions.end()));
    // The moves leave null pointers behind in the other list; clearing drops them, so it ends up
    // empty. The actions themselves stay where they are in memory, and pointers to them remain
    // valid under the new owner.
    other.actions.clear();
}

}  // namespace pagrin
