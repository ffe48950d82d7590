#pragma once
// `ScriptEngine`: a thin object over one script control ("ScriptControl", our ScriptControl on
// Qt's JavaScript engine), for small text conversions written as JavaScript and run on demand:
// define functions with ExecuteStatement, call one by name with Run, read the result as text.
// Callers make one, use it for one call and destroy it.
//
// Failures are silent: without a control, or when the control refuses a call or a script fails
// (syntax, run time, undefined procedure, timeout), reads give the empty value of their type,
// setters false, Eval and Run an empty QVariant (which converts to empty text); GetError says
// what went wrong. Text results come back as program text. Window thread only.

#include <QObject>
#include <QVariant>
#include <memory>
#include <optional>

#include "scripting/ScriptControl.h"
#include "text/Text.h"

namespace lumora {

class ScriptEngine {
public:
    // Creates the control ("ScriptControl"); no language is set yet.
    ScriptEngine();
    virtual ~ScriptEngine();
    // A new object holding a reference to the same control.
    virtual std::unique_ptr<ScriptEngine> Copy() const;

    virtual std::shared_ptr<ScriptControl> GetComponent();
    // Replaces the control by a new, empty one made from progId (default "ScriptControl");
    // false, and the control kept, when none can be made.
    virtual bool Create(const std::optional<Text>& progId = std::nullopt);
    // "JavaScript" when omitted; "JScript" is the same language; others are refused.
    virtual bool SetLanguage(const std::optional<Text>& language = std::nullopt);
    virtual Text GetLanguage();
    virtual bool SetState(int state);
    virtual int GetState();
    virtual bool SetSiteWindow(quintptr window);
    virtual quintptr GetSiteWindow();
    // Milliseconds a call may run before it is stopped; -1 without limit (default 10000).
    virtual bool SetTimeout(int timeoutMs);
    virtual int GetTimeout();
    virtual bool SetAllowUI(bool allow);
    virtual bool GetAllowUI();
    virtual bool SetUseSafeSubset(bool safe);
    virtual bool GetUseSafeSubset();
    // The control's module names; null without a control.
    virtual std::shared_ptr<const TextList> GetModules();
    // What the control's last call ran into (number 0: nothing); null without a control.
    virtual std::shared_ptr<const ScriptError> GetError();
    // Always null: the scripts' functions are reached through Run, not through an object.
    virtual std::shared_ptr<QObject> GetCodeObject();
    // The names of the global functions the code has defined; null without a control.
    virtual std::shared_ptr<const TextList> GetProcedures();
    // addMembers false when omitted. The control's calls have no result of their own, so these
    // four give 0 whether or not the call went through (GetError tells).
    virtual int AddObject(const Text& name, std::shared_ptr<QObject> object,
                          const std::optional<bool>& addMembers = std::nullopt);
    virtual int Reset();
    virtual int AddCode(const Text& code);
    virtual QVariant Eval(const Text& expression);
    virtual int ExecuteStatement(const Text& statement);
    // Calls the global function `name` with the first 10 of `arguments` (the rest are ignored).
    virtual QVariant Run(const Text& name, const QVariantList& arguments = {});

protected:
    ScriptEngine(const ScriptEngine& other) = default;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    std::shared_ptr<ScriptControl> component;
};

}  // namespace lumora
