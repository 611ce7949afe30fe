/*
 * Walks an action list as a visitor and builds one string from it, so that two lists can be
 * compared as text. Each action's accept calls the matching visit method, which appends its name
 * and fields through put; an action that no visit method here handles falls back to its code in
 * hex. Bodies are described by a fresh ActionText through of(), so a nested list shares no state
 * with the text around it.
 */
#pragma once
// Describes action lists as text, every field included, so tests can compare
// what was built with what was read back and show the difference.

#include "swf/SwfActionVisitor.h"

#include <cstdio>
#include <string>

namespace pagrin::test {

class ActionText : public SwfActionVisitor {
public:
    static std::string of(const SwfActionList* list)
    {
        ActionText text;
        text.list(list);
        return text.out;
    }

    void visitGotoFrame(SwfActionGotoFrame& a) override { put("GotoFrame", std::to_string(a.frame)); }
    void visitGoToLabel(SwfActionGoToLabel& a) override { put("GoToLabel", q(a.label)); }
    void visitWaitForFrame(SwfActionWaitForFrame& a) override
    {
        put("WaitForFrame", std::to_string(a.frame) + "," + std::to_string(a.skipCount));
    }
    void visitGetURL(SwfActionGetURL& a) override { put("GetURL", q(a.url) + "," + q(a.target)); }
    void visitSetTarget(SwfActionSetTarget& a) override { put("SetTarget", q(a.target)); }
    // The record's length stays out of the text, so a Push built by hand can equal one read back.
    void visitPush(SwfActionPush& a) override
    {
        std::string values;
        for (const SwfPushValue& v : a.values) {
            char number[40];
            // Prints the raw bits in hex, so floats and doubles compare exactly and without
            // rounding: integer -7 is held in 32 bits and prints as fffffff9.
            std::snprintf(number, sizeof number, "%llx", static_cast<unsigned long long>(v.number));
            values += (values.empty() ? "" : ",") + std::to_string(v.type) + ":" + number + ":" + q(v.text);
        }
        put("Push", values);
    }
    void visitCall(SwfActionCall&) override { put("Call", ""); }
    void visitIf(SwfActionIf& a) override { put("If", std::to_string(a.branchOffset)); }
    void visitJump(SwfActionJump& a) override { put("Jump", std::to_string(a.branchOffset)); }
    void visitGetURL2(SwfActionGetURL2& a) override { put("GetURL2", std::to_string(a.urlFlags)); }
    void visitGotoFrame2(SwfActionGotoFrame2& a) override
    {
        put("GotoFrame2", std::to_string(a.gotoFlags) + "," + std::to_string(a.sceneBias));
    }
    void visitWaitForFrame2(SwfActionWaitForFrame2& a) override { put("WaitForFrame2", std::to_string(a.skipCount)); }
    void visitConstantPool(SwfActionConstantPool& a) override
    {
        std::string values;
        for (const auto& c : a.constants)
            values += q(c);
        put("ConstantPool", values);
    }
    void visitDefineFunction(SwfActionDefineFunction& a) override
    {
        std::string params;
        for (const auto& p : a.parameters)
            params += q(p);
        // A missing body and an empty one both print as {}.
        put("DefineFunction", q(a.functionName) + "," + params + ",{" + of(a.body.get()) + "}");
    }
    void visitWith(SwfActionWith& a) override { put("With", "{" + of(a.body.get()) + "}"); }
    void visitStoreRegister(SwfActionStoreRegister& a) override
    {
        put("StoreRegister", std::to_string(a.registerNumber));
    }
    void visitDefineFunction2(SwfActionDefineFunction2& a) override
    {
        // The register number stands in front of the quoted name, as in 1'a'0'b'.
        std::string params;
        for (const auto& p : a.parameters)
            params += std::to_string(p.registerNumber) + q(p.name);
        put("DefineFunction2", q(a.functionName) + "," + std::to_string(a.registerCount) + ","
                                   + std::to_string(a.functionFlags) + "," + params + ",{" + of(a.body.get()) + "}");
    }
    void visitTry(SwfActionTry& a) override
    {
        put("Try", std::to_string(a.tryFlags) + "," + q(a.catchName) + "," + std::to_string(a.catchRegister) + ",{"
                       + of(a.tryBody.get()) + "}{" + of(a.catchBody.get()) + "}{" + of(a.finallyBody.get()) + "}");
    }

private:
    static std::string q(const std::string& s) { return "'" + s + "'"; }
    void put(const char* name, const std::string& fields)
    {
        out += (out.empty() ? "" : " ") + std::string(name) + "(" + fields + ")";
        // Tells list() that a visit method has written this action.
        handled = true;
    }
    void list(const SwfActionList* actions)
    {
        if (actions == nullptr)
            return;
        // Entries must not be null, since accept is called on each without a check.
        for (const auto& action : actions->actions) {
            // Cleared before each accept, or the mark of the previous action would hide one that
            // has no visit method here.
            handled = false;
            action->accept(*this);
            if (!handled) {
                char code[8];
                std::snprintf(code, sizeof code, "%02X", action->code);
                out += (out.empty() ? "" : " ") + std::string(code);
            }
        }
    }

    std::string out;
    bool handled = false;
};

}  // namespace pagrin::test
