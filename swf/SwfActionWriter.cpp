/*
 * Turns a list of actions into bytes written at the cursor of one output buffer. writeActions
 * stores short codes itself and sends the others through accept to the visit method of their type,
 * which builds the fields in a local payload and passes it to writeRecord. Actions with nested
 * lists first run a second writer through writeBody, because the size of a body is a field of the
 * record standing before it.
 */
#include "swf/SwfActionWriter.h"

namespace pagrin {

SwfActionWriter::SwfActionWriter(SwfProfile profile, SwfBuffer* output) : profile_(profile)
{
    if (output == nullptr) {
        ownedOutput_ = std::make_unique<SwfBuffer>();
        output = ownedOutput_.get();
    }
    // From here on output_ is not null, so the other methods use it unchecked. A buffer passed in
    // stays the caller's and must outlive the writer.
    output_ = output;
}

SwfActionWriter::~SwfActionWriter() = default;

void SwfActionWriter::writeActions(const SwfActionList* list)
{
    if (list == nullptr)
        return;
    for (const auto& action : list->actions) {
        if (!action)
            continue;
        // Codes below 0x80 have no length field and never reach a visit method: code 0x07 becomes
        // the single byte 07.
        if (action->code < 0x80)
            output_->writeU8(action->code);
        else
            action->accept(*this);
    }
}

void SwfActionWriter::writeRecord(uint8_t code, const SwfBuffer& payload)
{
    // The length leaves out the three bytes of code and length, and its 16 bits limit a payload to
    // 65535 bytes. Code 0x81 with 2 bytes of payload starts 81 02 00.
    output_->writeU8(code);
    output_->writeU16(static_cast<uint16_t>(payload.size()));
    output_->append(payload);
}

SwfBuffer SwfActionWriter::writeBody(const SwfActionList* body) const
{
    // The separate buffer keeps output_ untouched until the caller has written its record. A null
    // body gives an empty buffer, hence a size of 0. Nested functions recurse through here, so an
    // outer size includes the inner records and their bodies.
    SwfBuffer buffer;
    SwfActionWriter nested(profile_, &buffer);
    nested.writeActions(body);
    return buffer;
}

void SwfActionWriter::visitGotoFrame(SwfActionGotoFrame& action)
{
    SwfBuffer payload;
    payload.writeU16(action.frame);
    writeRecord(action.code, payload);
}

void SwfActionWriter::visitGoToLabel(SwfActionGoToLabel& action)
{
    SwfBuffer payload;
    payload.writeString(action.label, profile_.utf8Strings != 0);
    writeRecord(action.code, payload);
}

void SwfActionWriter::visitWaitForFrame(SwfActionWaitForFrame& action)
{
    SwfBuffer payload;
    payload.writeU16(action.frame);
    payload.writeU8(action.skipCount);
    writeRecord(action.code, payload);
}

void SwfActionWriter::visitGetURL(SwfActionGetURL& action)
{
    SwfBuffer payload;
    payload.writeString(action.url, profile_.utf8Strings != 0);
    payload.writeString(action.target, profile_.utf8Strings != 0);
    writeRecord(action.code, payload);
}

void SwfActionWriter::visitSetTarget(SwfActionSetTarget& action)
{
    SwfBuffer payload;
    payload.writeString(action.target, profile_.utf8Strings != 0);
    writeRecord(action.code, payload);
}

void SwfActionWriter::visitPush(SwfActionPush& action)
{
    SwfBuffer payload;
    for (const SwfPushValue& value : action.values) {
        payload.writeU8(value.type);
        // The number is an integer, so Float and Double go out as raw bit patterns without
        // conversion: the float 1.0 is held as 0x3F800000 and written 00 00 80 3F.
        switch (value.type) {
        case SwfPushValue::String:
            payload.writeString(value.text, profile_.utf8Strings != 0);
            break;
        case SwfPushValue::Float:
        case SwfPushValue::Integer:
            payload.writeU32(static_cast<uint32_t>(value.number));
            break;
        case SwfPushValue::Register:
        case SwfPushValue::Boolean:
        case SwfPushValue::Constant8:
            payload.writeU8(static_cast<uint8_t>(value.number));
            break;
        case SwfPushValue::Constant16:
            payload.writeU16(static_cast<uint16_t>(value.number));
            break;
        // Each word is still little-endian: 1.0, held as 0x3FF0000000000000, becomes 00 00 F0 3F
        // 00 00 00 00.
        case SwfPushValue::Double:
            // The high word first, as players read it.
            payload.writeU32(static_cast<uint32_t>(value.number >> 32));
            payload.writeU32(static_cast<uint32_t>(value.number));
            break;
        default:
            break;  // Null, Undefined and unknown types carry nothing
        }
    }
    writeRecord(action.code, payload);
}

void SwfActionWriter::visitCall(SwfActionCall& action)
{
    // A record without fields still needs its length, here 00 00.
    writeRecord(action.code, SwfBuffer());
}

void SwfActionWriter::visitIf(SwfActionIf& action)
{
    SwfBuffer payload;
    // The cast keeps the two's complement bits of a backward branch: -5 is written FB FF. Offsets
    // go out as stored, so a change to the actions in between must be reflected in them
    // beforehand.
    payload.writeU16(static_cast<uint16_t>(action.branchOffset));
    writeRecord(action.code, payload);
}

void SwfActionWriter::visitJump(SwfActionJump& action)
{
    SwfBuffer payload;
    payload.writeU16(static_cast<uint16_t>(action.branchOffset));
    writeRecord(action.code, payload);
}

void SwfActionWriter::visitGetURL2(SwfActionGetURL2& action)
{
    SwfBuffer payload;
    payload.writeU8(action.urlFlags);
    writeRecord(action.code, payload);
}

void SwfActionWriter::visitGotoFrame2(SwfActionGotoFrame2& action)
{
    SwfBuffer payload;
    payload.writeU8(action.gotoFlags);
    // A reader learns from the flag byte whether the bias follows: the payload is 3 bytes with it,
    // 1 without.
    if (action.gotoFlags & SwfActionGotoFrame2::SceneBias)
        payload.writeU16(action.sceneBias);
    writeRecord(action.code, payload);
}

void SwfActionWriter::visitWaitForFrame2(SwfActionWaitForFrame2& action)
{
    SwfBuffer payload;
    payload.writeU8(action.skipCount);
    writeRecord(action.code, payload);
}

void SwfActionWriter::visitConstantPool(SwfActionConstantPool& action)
{
    SwfBuffer payload;
    payload.writeU16(static_cast<uint16_t>(action.constants.size()));
    for (const std::string& constant : action.constants)
        payload.writeString(constant, profile_.utf8Strings != 0);
    writeRecord(action.code, payload);
}

void SwfActionWriter::visitDefineFunction(SwfActionDefineFunction& action)
{
    // With the name "f", no parameters and a body of 10 bytes, the payload is 2 + 2 + 2 = 6 bytes;
    // the record length is 6 and the 10 bytes follow.
    const SwfBuffer body = writeBody(action.body.get());
    SwfBuffer payload;
    payload.writeString(action.functionName, profile_.utf8Strings != 0);
    payload.writeU16(static_cast<uint16_t>(action.parameters.size()));
    for (const std::string& parameter : action.parameters)
        payload.writeString(parameter, profile_.utf8Strings != 0);
    payload.writeU16(static_cast<uint16_t>(body.size()));
    writeRecord(action.code, payload);
    output_->append(body);
}

void SwfActionWriter::visitWith(SwfActionWith& action)
{
    const SwfBuffer body = writeBody(action.body.get());
    SwfBuffer payload;
    payload.writeU16(static_cast<uint16_t>(body.size()));
    writeRecord(action.code, payload);
    output_->append(body);
}

void SwfActionWriter::visitStoreRegister(SwfActionStoreRegister& action)
{
    SwfBuffer payload;
    payload.writeU8(action.registerNumber);
    writeRecord(action.code, payload);
}

void SwfActionWriter::visitDefineFunction2(SwfActionDefineFunction2& action)
{
    const SwfBuffer body = writeBody(action.body.get());
    SwfBuffer payload;
    payload.writeString(action.functionName, profile_.utf8Strings != 0);
    payload.writeU16(static_cast<uint16_t>(action.parameters.size()));
    payload.writeU8(action.registerCount);
    // The flags go out high byte first, the reverse of writeU16: 0x0102 becomes 01 02.
    payload.writeU8(static_cast<uint8_t>(action.functionFlags >> 8));
    payload.writeU8(static_cast<uint8_t>(action.functionFlags));
    for (const SwfRegisterParameter& parameter : action.parameters) {
        payload.writeU8(parameter.registerNumber);
        payload.writeString(parameter.name, profile_.utf8Strings != 0);
    }
    payload.writeU16(static_cast<uint16_t>(body.size()));
    writeRecord(action.code, payload);
    output_->append(body);
}

void SwfActionWriter::visitTry(SwfActionTry& action)
{
    const SwfBuffer tryBody = writeBody(action.tryBody.get());
    const SwfBuffer catchBody = writeBody(action.catchBody.get());
    const SwfBuffer finallyBody = writeBody(action.finallyBody.get());
    SwfBuffer payload;
    payload.writeU8(action.tryFlags);
    // An absent body still has its size field, holding 0. The flags are not derived from the
    // bodies, so the caller must keep both in step.
    payload.writeU16(static_cast<uint16_t>(tryBody.size()));
    payload.writeU16(static_cast<uint16_t>(catchBody.size()));
    payload.writeU16(static_cast<uint16_t>(finallyBody.size()));
    // One of the two forms is present even without a catch body. With a register the payload is 1
    // + 6 + 1 = 8 bytes.
    if (action.tryFlags & SwfActionTry::CatchInRegister)
        payload.writeU8(action.catchRegister);
    else
        payload.writeString(action.catchName, profile_.utf8Strings != 0);
    // Players run the try body as the actions that follow the record, so the
    // length covers the fields only; a length over the bodies skips them.
    writeRecord(action.code, payload);
    output_->append(tryBody);
    output_->append(catchBody);
    output_->append(finallyBody);
}

}  // namespace pagrin
