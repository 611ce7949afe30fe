#pragma once
// The action model: ActionScript actions, their payload classes, and owned
// lists of them. Actions never serialise themselves; `accept` hands the action
// to the visitor operation of its kind (SwfActionVisitor.h).

#include "swf/SwfActionCode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pagrin {

class SwfActionVisitor;
class SwfActionList;

// A payload-less action, or the base of the payload classes below.
class SwfAction {
public:
    explicit SwfAction(uint8_t actionCode) : code(actionCode) {}
    virtual ~SwfAction() = default;

    // Dispatches on `code` to the visitor operation of that payload-less kind;
    // a code that names no such kind (0x01, FSCommand2, any code from 0x80 up)
    // reaches no operation. The payload classes call their own operation.
    virtual void accept(SwfActionVisitor& visitor);

    uint8_t code;
    uint32_t length = 0;  // payload length as read; 0 for actions built in memory
};

class SwfActionGotoFrame : public SwfAction {
public:
    SwfActionGotoFrame() : SwfAction(SwfActionCode::GotoFrame) {}
    void accept(SwfActionVisitor& visitor) override;
    uint16_t frame = 0;  // counted from 0
};

class SwfActionGetURL : public SwfAction {
public:
    SwfActionGetURL() : SwfAction(SwfActionCode::GetURL) {}
    void accept(SwfActionVisitor& visitor) override;
    std::string url;
    std::string target;
};

class SwfActionStoreRegister : public SwfAction {
public:
    SwfActionStoreRegister() : SwfAction(SwfActionCode::StoreRegister) {}
    void accept(SwfActionVisitor& visitor) override;
    uint8_t registerNumber = 0;
};

class SwfActionConstantPool : public SwfAction {
public:
    SwfActionConstantPool() : SwfAction(SwfActionCode::ConstantPool) {}
    void accept(SwfActionVisitor& visitor) override;
    std::vector<std::string> constants;
};

class SwfActionWaitForFrame : public SwfAction {
public:
    SwfActionWaitForFrame() : SwfAction(SwfActionCode::WaitForFrame) {}
    void accept(SwfActionVisitor& visitor) override;
    uint16_t frame = 0;
    uint8_t skipCount = 0;
};

class SwfActionSetTarget : public SwfAction {
public:
    SwfActionSetTarget() : SwfAction(SwfActionCode::SetTarget) {}
    void accept(SwfActionVisitor& visitor) override;
    std::string target;
};

class SwfActionGoToLabel : public SwfAction {
public:
    SwfActionGoToLabel() : SwfAction(SwfActionCode::GoToLabel) {}
    void accept(SwfActionVisitor& visitor) override;
    std::string label;
};

class SwfActionWaitForFrame2 : public SwfAction {
public:
    SwfActionWaitForFrame2() : SwfAction(SwfActionCode::WaitForFrame2) {}
    void accept(SwfActionVisitor& visitor) override;
    uint8_t skipCount = 0;
};

struct SwfRegisterParameter {
    uint8_t registerNumber = 0;
    std::string name;
};

class SwfActionDefineFunction2 : public SwfAction {
public:
    // functionFlags: the first flag byte of the file is the high byte.
    static constexpr uint16_t PreloadParent = 0x8000;
    static constexpr uint16_t PreloadRoot = 0x4000;
    static constexpr uint16_t SuppressSuper = 0x2000;
    static constexpr uint16_t PreloadSuper = 0x1000;
    static constexpr uint16_t SuppressArguments = 0x0800;
    static constexpr uint16_t PreloadArguments = 0x0400;
    static constexpr uint16_t SuppressThis = 0x0200;
    static constexpr uint16_t PreloadThis = 0x0100;
    static constexpr uint16_t PreloadGlobal = 0x0001;

    SwfActionDefineFunction2();
    ~SwfActionDefineFunction2() override;
    void accept(SwfActionVisitor& visitor) override;

    std::string functionName;
    uint8_t registerCount = 0;
    uint16_t functionFlags = 0;
    std::vector<SwfRegisterParameter> parameters;
    std::unique_ptr<SwfActionList> body;  // null writes an empty body
};

class SwfActionTry : public SwfAction {
public:
    static constexpr uint8_t CatchInRegister = 0x04;
    static constexpr uint8_t FinallyBlock = 0x02;
    static constexpr uint8_t CatchBlock = 0x01;

    SwfActionTry();
    ~SwfActionTry() override;
    void accept(SwfActionVisitor& visitor) override;

    uint8_t tryFlags = 0;
    std::string catchName;      // used unless tryFlags has CatchInRegister
    uint8_t catchRegister = 0;  // used when tryFlags has CatchInRegister
    std::unique_ptr<SwfActionList> tryBody;
    std::unique_ptr<SwfActionList> catchBody;
    std::unique_ptr<SwfActionList> finallyBody;
};

class SwfActionWith : public SwfAction {
public:
    SwfActionWith();
    ~SwfActionWith() override;
    void accept(SwfActionVisitor& visitor) override;
    std::unique_ptr<SwfActionList> body;
};

// One value of a Push. `number` holds the value of the types Register,
// Boolean, Constant8, Constant16 and Integer in its low bits, the bit pattern
// of a Float in its low 32 bits and that of a Double in all 64 bits.
struct SwfPushValue {
    static constexpr uint8_t String = 0;
    static constexpr uint8_t Float = 1;
    static constexpr uint8_t Null = 2;
    static constexpr uint8_t Undefined = 3;
    static constexpr uint8_t Register = 4;
    static constexpr uint8_t Boolean = 5;
    static constexpr uint8_t Double = 6;
    static constexpr uint8_t Integer = 7;
    static constexpr uint8_t Constant8 = 8;
    static constexpr uint8_t Constant16 = 9;

    static SwfPushValue fromString(std::string_view text);
    static SwfPushValue fromFloat(float value);
    static SwfPushValue fromDouble(double value);
    static SwfPushValue fromInteger(int32_t value);
    static SwfPushValue fromBoolean(bool value);
    static SwfPushValue fromRegister(uint8_t registerNumber);
    static SwfPushValue fromConstant(uint16_t index);  // Constant8 below 256, else Constant16
    static SwfPushValue null();
    static SwfPushValue undefined();

    float asFloat() const;
    double asDouble() const;

    uint8_t type = String;
    uint64_t number = 0;
    std::string text;

    bool operator==(const SwfPushValue&) const = default;
};

class SwfActionPush : public SwfAction {
public:
    SwfActionPush() : SwfAction(SwfActionCode::Push) {}
    void accept(SwfActionVisitor& visitor) override;
    std::vector<SwfPushValue> values;
};

// Branch offsets count from the end of the branch action.
class SwfActionJump : public SwfAction {
public:
    SwfActionJump() : SwfAction(SwfActionCode::Jump) {}
    void accept(SwfActionVisitor& visitor) override;
    int16_t branchOffset = 0;
};

class SwfActionGetURL2 : public SwfAction {
public:
    // urlFlags: 0x80 LoadVariables, 0x40 LoadTarget (a sprite), 0x01 GET, 0x02 POST.
    SwfActionGetURL2() : SwfAction(SwfActionCode::GetURL2) {}
    void accept(SwfActionVisitor& visitor) override;
    uint8_t urlFlags = 0;
};

class SwfActionDefineFunction : public SwfAction {
public:
    SwfActionDefineFunction();
    ~SwfActionDefineFunction() override;
    void accept(SwfActionVisitor& visitor) override;
    std::string functionName;
    std::vector<std::string> parameters;
    std::unique_ptr<SwfActionList> body;
};

class SwfActionIf : public SwfAction {
public:
    SwfActionIf() : SwfAction(SwfActionCode::If) {}
    void accept(SwfActionVisitor& visitor) override;
    int16_t branchOffset = 0;
};

// Call has a record header of length 0 and no payload.
class SwfActionCall : public SwfAction {
public:
    SwfActionCall() : SwfAction(SwfActionCode::Call) {}
    void accept(SwfActionVisitor& visitor) override;
};

class SwfActionGotoFrame2 : public SwfAction {
public:
    static constexpr uint8_t SceneBias = 0x02;
    static constexpr uint8_t Play = 0x01;

    SwfActionGotoFrame2() : SwfAction(SwfActionCode::GotoFrame2) {}
    void accept(SwfActionVisitor& visitor) override;
    uint8_t gotoFlags = 0;
    uint16_t sceneBias = 0;  // written only with SceneBias
};

// An ordered list that owns its actions.
class SwfActionList {
public:
    SwfActionList() = default;
    virtual ~SwfActionList() = default;
    SwfActionList(const SwfActionList&) = delete;
    SwfActionList& operator=(const SwfActionList&) = delete;

    size_t count() const { return actions.size(); }
    // The action at `index`, or null when `index` is not below count().
    SwfAction* at(size_t index) const;

    // Appends and returns the action; a null action is refused (null result).
    SwfAction* append(std::unique_ptr<SwfAction> action);
    // Appends a payload-less action of `code`.
    SwfAction& add(uint8_t code);
    // Appends a new action of class A, to be filled by the caller.
    template <class A>
    A& add()
    {
        auto action = std::make_unique<A>();
        A& added = *action;
        actions.push_back(std::move(action));
        return added;
    }

    // A Push of one string value.
    SwfActionPush& addPushString(std::string_view text);
    // A SetVariable (0x1D).
    SwfAction& addSetVariable();

    // Moves every action of `other` to `index` (clamped to count()), keeping
    // their order in front of the action that was there; `other` ends empty.
    void insertAll(size_t index, SwfActionList& other);

    std::vector<std::unique_ptr<SwfAction>> actions;
};

}  // namespace pagrin
