/*
 * Decodes action records from a byte buffer into an owned tree of action objects. readAction reads
 * the record header, creates the object for the code and calls its `accept`, which comes back to
 * the matching visit operation here to read the payload from the same input. Function, With and
 * Try bodies go through readBody, which runs a second reader over the body's bytes and attaches
 * the resulting list. The visit operations return nothing, so they report failure through the
 * input's short-read flag and `actionCut_`, which readAction tests once `accept` returns.
 */
#include "swf/SwfActionReader.h"

namespace pagrin {

namespace {

// An object of the payload class of `code`, or null when the library models
// no long action of that code.
std::unique_ptr<SwfAction> createLongAction(uint8_t code)
{
    // Call is listed although it has no payload: its code is above 0x80, so its header carries a
    // length like the other long actions.
    switch (code) {
    case SwfActionCode::GotoFrame:
        return std::make_unique<SwfActionGotoFrame>();
    case SwfActionCode::GetURL:
        return std::make_unique<SwfActionGetURL>();
    case SwfActionCode::StoreRegister:
        return std::make_unique<SwfActionStoreRegister>();
    case SwfActionCode::ConstantPool:
        return std::make_unique<SwfActionConstantPool>();
    case SwfActionCode::WaitForFrame:
        return std::make_unique<SwfActionWaitForFrame>();
    case SwfActionCode::SetTarget:
        return std::make_unique<SwfActionSetTarget>();
    case SwfActionCode::GoToLabel:
        return std::make_unique<SwfActionGoToLabel>();
    case SwfActionCode::WaitForFrame2:
        return std::make_unique<SwfActionWaitForFrame2>();
    case SwfActionCode::DefineFunction2:
        return std::make_unique<SwfActionDefineFunction2>();
    case SwfActionCode::Try:
        return std::make_unique<SwfActionTry>();
    case SwfActionCode::With:
        return std::make_unique<SwfActionWith>();
    case SwfActionCode::Push:
        return std::make_unique<SwfActionPush>();
    case SwfActionCode::Jump:
        return std::make_unique<SwfActionJump>();
    case SwfActionCode::GetURL2:
        return std::make_unique<SwfActionGetURL2>();
    case SwfActionCode::DefineFunction:
        return std::make_unique<SwfActionDefineFunction>();
    case SwfActionCode::If:
        return std::make_unique<SwfActionIf>();
    case SwfActionCode::Call:
        return std::make_unique<SwfActionCall>();
    case SwfActionCode::GotoFrame2:
        return std::make_unique<SwfActionGotoFrame2>();
    default:
        return nullptr;
    }
}

}  // namespace

// A caller's buffer is borrowed: it must outlive the reader, and reading starts at and moves its
// current position.
SwfActionReader::SwfActionReader(SwfProfile profile, SwfBuffer* input) : profile_(profile)
{
    if (input == nullptr) {
        ownedInput_ = std::make_unique<SwfBuffer>();
        input = ownedInput_.get();
    }
    input_ = input;
}

// Used for nested bodies. The null input gives each nested reader a buffer of its own, so its
// position and short-read flag stay apart from the outer reader's.
SwfActionReader::SwfActionReader(SwfProfile profile, unsigned depth) : SwfActionReader(profile, nullptr)
{
    depth_ = depth;
}

SwfActionReader::~SwfActionReader() = default;

bool SwfActionReader::setData(const uint8_t* data, size_t length)
{
    // malformed() then speaks only for the new data.
    malformed_ = false;
    return input_->setData(data, length);
}

std::unique_ptr<SwfActionList> SwfActionReader::readActionList()
{
    auto list = std::make_unique<SwfActionList>();
    // A dropped action comes back as null, which append refuses, so the loop simply goes on. It
    // ends because each call consumes at least the code byte.
    while (!input_->atEnd())
        list->append(readAction());
    return list;
}

std::unique_ptr<SwfAction> SwfActionReader::readAction()
{
    if (input_->atEnd())
        return nullptr;
    // A short read left over from earlier use of the buffer would otherwise condemn this action
    // too.
    input_->clearShortRead();
    const uint8_t code = input_->readU8();
    uint32_t length = 0;
    std::unique_ptr<SwfAction> action;
    if (code >= 0x80) {
        length = input_->readU16();
        // The bytes 81 02 00 05 announce a payload of 2 with 1 byte left, so the action is
        // dropped. The length covers the record alone; a body that follows it is checked in
        // readBody.
        if (input_->shortRead() || input_->remaining() < length) {
            // The record runs past the end of the input.
            input_->seek(0, SwfSeekOrigin::End);
            malformed_ = true;
            return nullptr;
        }
        action = createLongAction(code);
        // An unknown long action is dropped without setting `malformed_`, since its length still
        // leads to the next record.
        if (!action) {
            input_->skip(length);
            return nullptr;
        }
    } else {
        action = std::make_unique<SwfAction>(code);
    }
    action->code = code;
    action->length = length;
    actionCut_ = false;
    action->accept(*this);
    // Fields already filled in are discarded with the action, so a caller never receives a partly
    // read one.
    if (actionCut_ || input_->shortRead()) {
        input_->seek(0, SwfSeekOrigin::End);
        malformed_ = true;
        return nullptr;
    }
    return action;
}

std::unique_ptr<SwfActionList> SwfActionReader::readBody(uint16_t size)
{
    // The empty list returned here is only a placeholder: `actionCut_` makes readAction drop the
    // whole action.
    if (input_->remaining() < size) {
        actionCut_ = true;
        return std::make_unique<SwfActionList>();
    }
    // The outermost reader has depth 0 and nested ones 1 to 31. A body announced at depth 31 gives
    // 32 and is skipped, but its action is kept.
    if (depth_ + 1 >= maxNesting) {
        input_->skip(size);
        malformed_ = true;
        return std::make_unique<SwfActionList>();
    }
    SwfActionReader nested(profile_, depth_ + 1);
    // The nested input ends with the body, so a cut inside it drops only inner actions; the outer
    // reader resumes right after `size` bytes.
    nested.setData(input_->pointerAt(input_->position()), size);
    input_->skip(size);
    auto body = nested.readActionList();
    malformed_ = malformed_ || nested.malformed();
    return body;
}

void SwfActionReader::visitGotoFrame(SwfActionGotoFrame& action)
{
    action.frame = input_->readU16();
}

void SwfActionReader::visitGoToLabel(SwfActionGoToLabel& action)
{
    action.label = input_->readString(utf8());
}

void SwfActionReader::visitWaitForFrame(SwfActionWaitForFrame& action)
{
    action.frame = input_->readU16();
    action.skipCount = input_->readU8();
}

void SwfActionReader::visitGetURL(SwfActionGetURL& action)
{
    action.url = input_->readString(utf8());
    action.target = input_->readString(utf8());
}

void SwfActionReader::visitSetTarget(SwfActionSetTarget& action)
{
    action.target = input_->readString(utf8());
}

void SwfActionReader::visitPush(SwfActionPush& action)
{
    // The values are read from a copy of the record, so the record is
    // consumed whole whatever its values claim.
    uint32_t length = action.length;
    if (length > input_->remaining()) {
        // Only readAction checks the record against the input; a Push handed
        // to the reader directly may claim more than is left.
        length = input_->remaining();
        actionCut_ = true;
    }
    SwfBuffer values;
    values.setData(input_->pointerAt(input_->position()), length);
    input_->skip(length);
    while (!values.atEnd()) {
        SwfPushValue value;
        value.type = values.readU8();
        switch (value.type) {
        case SwfPushValue::String:
            value.text = values.readString(utf8());
            break;
        case SwfPushValue::Float:
        case SwfPushValue::Integer:
            // Both types are kept as raw bits without sign extension: an Integer of -1 is stored
            // as 0xFFFFFFFF.
            value.number = values.readU32();
            break;
        case SwfPushValue::Register:
        case SwfPushValue::Boolean:
        case SwfPushValue::Constant8:
            value.number = values.readU8();
            break;
        case SwfPushValue::Constant16:
            value.number = values.readU16();
            break;
        case SwfPushValue::Double: {
            // The high word comes first: 1.0 arrives as 0x3FF00000, then 0, and becomes
            // 0x3FF0000000000000.
            const uint64_t high = values.readU32();
            const uint64_t low = values.readU32();
            value.number = (high << 32) | low;
            break;
        }
        // Null and Undefined consist of the type byte alone, so `number` stays 0.
        default:
            break;
        }
        // This is the flag of the copy, not of `input_`, so readAction still keeps the Push. In a
        // record of 08 05 07, Constant8 5 stays and the Integer without bytes is dropped.
        if (values.shortRead()) {
            malformed_ = true;
            break;
        }
        action.values.push_back(std::move(value));
    }
}

void SwfActionReader::visitCall(SwfActionCall&) {}

void SwfActionReader::visitIf(SwfActionIf& action)
{
    // The offset is signed: 0xFFFB becomes -5, a backward branch.
    action.branchOffset = static_cast<int16_t>(input_->readU16());
}

void SwfActionReader::visitJump(SwfActionJump& action)
{
    action.branchOffset = static_cast<int16_t>(input_->readU16());
}

void SwfActionReader::visitGetURL2(SwfActionGetURL2& action)
{
    action.urlFlags = input_->readU8();
}

void SwfActionReader::visitGotoFrame2(SwfActionGotoFrame2& action)
{
    action.gotoFlags = input_->readU8();
    // Without the flag the two bias bytes are absent from the record, and reading them would eat
    // into the next action.
    if (action.gotoFlags & SwfActionGotoFrame2::SceneBias)
        action.sceneBias = input_->readU16();
}

void SwfActionReader::visitWaitForFrame2(SwfActionWaitForFrame2& action)
{
    action.skipCount = input_->readU8();
}

void SwfActionReader::visitConstantPool(SwfActionConstantPool& action)
{
    const uint16_t count = input_->readU16();
    // Stopping at the first short read keeps a large count in a short input from adding thousands
    // of entries.
    for (uint16_t i = 0; i < count && !input_->shortRead(); ++i)
        action.constants.push_back(input_->readString(utf8()));
}

void SwfActionReader::visitDefineFunction(SwfActionDefineFunction& action)
{
    action.functionName = input_->readString(utf8());
    const uint16_t count = input_->readU16();
    for (uint16_t i = 0; i < count && !input_->shortRead(); ++i)
        action.parameters.push_back(input_->readString(utf8()));
    const uint16_t bodySize = input_->readU16();
    // After a short read the size is meaningless; the body stays null and readAction drops the
    // action.
    if (!input_->shortRead())
        action.body = readBody(bodySize);
}

void SwfActionReader::visitWith(SwfActionWith& action)
{
    const uint16_t bodySize = input_->readU16();
    if (!input_->shortRead())
        action.body = readBody(bodySize);
}

void SwfActionReader::visitStoreRegister(SwfActionStoreRegister& action)
{
    action.registerNumber = input_->readU8();
}

void SwfActionReader::visitDefineFunction2(SwfActionDefineFunction2& action)
{
    action.functionName = input_->readString(utf8());
    const uint16_t count = input_->readU16();
    action.registerCount = input_->readU8();
    const uint8_t high = input_->readU8();
    const uint8_t low = input_->readU8();
    // Bytes 01 and 01 give 0x0101, PreloadThis with PreloadGlobal.
    action.functionFlags = static_cast<uint16_t>((high << 8) | low);
    for (uint16_t i = 0; i < count && !input_->shortRead(); ++i) {
        SwfRegisterParameter parameter;
        parameter.registerNumber = input_->readU8();
        parameter.name = input_->readString(utf8());
        action.parameters.push_back(std::move(parameter));
    }
    const uint16_t bodySize = input_->readU16();
    if (!input_->shortRead())
        action.body = readBody(bodySize);
}

void SwfActionReader::visitTry(SwfActionTry& action)
{
    // The record holds the fields only; the three bodies follow it.
    action.tryFlags = input_->readU8();
    // All three sizes precede the catch field and the bodies, so they are read together and used
    // later.
    const uint16_t trySize = input_->readU16();
    const uint16_t catchSize = input_->readU16();
    const uint16_t finallySize = input_->readU16();
    if (action.tryFlags & SwfActionTry::CatchInRegister)
        action.catchRegister = input_->readU8();
    else
        action.catchName = input_->readString(utf8());
    if (input_->shortRead())
        return;
    // Each body starts where the one before ended, so the order try, catch, finally is fixed. The
    // sizes, not the CatchBlock and FinallyBlock flags, decide how much is read.
    action.tryBody = readBody(trySize);
    // Once a body is cut, the position no longer marks the start of the next one, and the action
    // is dropped anyway.
    if (!actionCut_)
        action.catchBody = readBody(catchSize);
    if (!actionCut_)
        action.finallyBody = readBody(finallySize);
}

}  // namespace pagrin
