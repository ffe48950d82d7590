#pragma once
// Our script control, standing in for "ScriptControl" on Qt's JavaScript engine (QJSEngine).
// Members keep the control's names: "Language", "State", "SitehWnd", "Timeout", "AllowUI",
// "UseSafeSubset", "Modules", "Error", "Procedures", "AddObject", "Reset", "AddCode", "Eval",
// "ExecuteStatement", "Run".
//
// Languages: "JavaScript" and "JScript" (any case); every other name is refused. Until a
// language is set no code runs. Code, arguments and text results are program text; the UTF-16
// conversion stays inside. Code run by AddCode or ExecuteStatement runs in the global scope, so
// its functions and variables stay defined for later calls until Reset or a new language.
//
// Every script error (syntax, run time, a thrown value, an undefined procedure, the timeout)
// makes the call fail silently with an empty result; "Error" then describes it, and the next
// call clears it. A call that runs longer than "Timeout" is stopped (see ScriptWatchdog).
// Window thread only; one engine per control.

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "scripting/ScriptWatchdog.h"
#include "text/Text.h"

class QJSEngine;
class QJSValue;

namespace lumora {

// "Error": what went wrong in the control's last call; number 0 when it went well.
struct ScriptError {
    enum Number {
        kNone = 0,
        kSyntax = 1,              // the code does not compile
        kRuntime = 2,             // the code threw
        kTimedOut = 3,            // stopped after "Timeout" milliseconds
        kUndefinedProcedure = 4,  // "Run" of a name that is no global function
        kNoLanguage = 5,          // no language set
        kRefused = 6,             // a call the control does not take (bad name, busy)
    };
    int number = kNone;
    Text source;       // which member failed, e.g. "Run"
    Text description;  // the engine's message, e.g. "ReferenceError: x is not defined"
    Text text;         // the line of code the error is on, when known
    int line = 0;      // 1-based line in the code given, 0 when unknown
};

class ScriptControl {
public:
    static constexpr int kDefaultTimeoutMs = 10000;
    static constexpr int kNoTimeout = -1;
    static constexpr int kMaxRunArguments = 10;

    ScriptControl();
    ~ScriptControl();
    ScriptControl(const ScriptControl&) = delete;
    ScriptControl& operator=(const ScriptControl&) = delete;

    // "Language": a known name starts an empty engine; false, and nothing changed, otherwise.
    bool SetLanguage(const Text& language);
    Text Language() const { return language_; }
    // "State", "SitehWnd", "AllowUI", "UseSafeSubset": kept and read back; scripts here have
    // no user interface and no unsafe objects, so they change nothing.
    bool SetState(int state);
    int State() const { return state_; }
    bool SetSiteWindow(quintptr window);
    quintptr SiteWindow() const { return siteWindow_; }
    // "Timeout" in milliseconds (default 10000); kNoTimeout (-1) or 0 lets a call run as long as
    // it takes. Values below -1 are refused.
    bool SetTimeout(int timeoutMs);
    int Timeout() const { return timeoutMs_; }
    bool SetAllowUI(bool allow);
    bool AllowUI() const { return allowUi_; }
    bool SetUseSafeSubset(bool safe);
    bool UseSafeSubset() const { return useSafeSubset_; }

    // "Modules": the one module, "Global", that all code goes to; none without a language.
    TextList Modules() const;
    const ScriptError& Error() const { return error_; }
    // "Procedures": the global functions the code has defined, in the order the engine lists.
    TextList Procedures() const;

    // "AddObject": makes `object` a global of the scripts under `name` (the control keeps a
    // reference until Reset); with addMembers its members also become globals of their own.
    bool AddObject(const Text& name, std::shared_ptr<QObject> object, bool addMembers);
    // "Reset": drops every function, variable and object; the language stays.
    bool Reset();
    bool AddCode(const Text& code);
    bool ExecuteStatement(const Text& statement);
    // "Eval": the value of the expression; empty on any error.
    QVariant Eval(const Text& expression);
    // "Run": calls the global function `name` with the first kMaxRunArguments of `arguments`.
    // Empty on any error.
    QVariant Run(const Text& name, const QVariantList& arguments);

private:
    class Call;
    void StartEngine();
    bool Begin(const char* member);
    bool CallWatched(const char* member, QJSValue& helper, const QList<QJSValue>& arguments,
                     QJSValue* outcome);
    QVariant Evaluate(const char* member, const Text& code, bool* ok);
    bool TakeOutcome(const char* member, const QJSValue& outcome, const QString& code,
                     QVariant* value);
    void Fail(const char* member, int number, const QString& description, int line = 0,
              const QString& code = {});

    Text language_;
    int state_ = 0;
    quintptr siteWindow_ = 0;
    int timeoutMs_ = kDefaultTimeoutMs;
    bool allowUi_ = true;
    bool useSafeSubset_ = false;
    ScriptError error_;

    int depth_ = 0;  // calls into the engine under way (scripts may call back into objects)
    ScriptWatchdog watchdog_;
    std::vector<std::shared_ptr<QObject>> objects_;  // outlive the engine that shows them
    std::unique_ptr<QJSEngine> engine_;
    std::unique_ptr<QJSValue> guardedEval_;  // helpers kept out of the scripts' global scope
    std::unique_ptr<QJSValue> guardedCall_;
    QSet<QString> builtIns_;
};

// The control registered under progId (compared without regard to case), or nullptr: only
// "ScriptControl" is known.
std::shared_ptr<ScriptControl> CreateScriptControlByProgId(const Text& progId);

}  // namespace lumora
