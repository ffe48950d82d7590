/*
 * Runs JavaScript for callers on one QJSEngine per control and reports each outcome through a
 * ScriptError instead of exceptions. Every public call starts with Begin, which clears the last
 * error and refuses when no language has started an engine. Code and procedure calls then go
 * through CallWatched, which wraps the engine call in a Call so that only the outermost one arms
 * the watchdog. TakeOutcome turns the helpers' outcome array into a value or a filled-in error.
 * depth_ counts nested calls, and SetLanguage and Reset use it to refuse replacing the engine
 * while a script is running.
 */
#include "scripting/ScriptControl.h"

#include <QJSEngine>
#include <QJSValue>
#include <QJSValueIterator>
#include <cmath>
#include <limits>

#include "platform/CodePage.h"

namespace lumora {

namespace {

// The helpers through which every piece of code runs, made once per engine and held only by
// the control, so scripts can neither see nor replace them. They take what they need from the
// engine before any script runs (eval, Reflect.apply, SyntaxError), catch everything a script
// throws, and turn results into plain values inside the engine, so no script code runs after
// the watchdog has stopped watching. Outcomes: [true, value] or
// [false, description, isSyntaxError, line, isUndefinedProcedure].
const char kHelpers[] = R"js((function (g, ev, ap, SE) {
function plain(v) {
  var t = typeof v;
  return (v === undefined || v === null || t === "string" || t === "number" || t === "boolean")
      ? v : String(v);
}
function failed(e) {
  var d = "uncaught exception", syntax = false, line = 0;
  try { d = String(e); } catch (x) {}
  try { syntax = e instanceof SE; } catch (x) {}
  try {
    if (e !== null && typeof e === "object" && typeof e.lineNumber === "number") line = e.lineNumber;
  } catch (x) {}
  return [false, d, syntax, line, false];
}
return [
  function (src) { try { return [true, plain(ev(src))]; } catch (e) { return failed(e); } },
  function (name, args) {
    var f;
    try { f = g[name]; } catch (e) { return failed(e); }
    if (typeof f !== "function") return [false, "procedure not defined: " + name, false, 0, true];
    try { return [true, plain(ap(f, undefined, args))]; } catch (e) { return failed(e); }
  }
];
})(this, eval, Reflect.apply, SyntaxError))js";

// Makes every member of an added object a global of its own; methods stay bound to the object.
const char kAddMembers[] = R"js((function (g, o) {
for (var k in o) {
  (function (k) {
    Object.defineProperty(g, k, { configurable: true, get: function () {
      var v = o[k];
      return typeof v === "function" ? v.bind(o) : v;
    } });
  })(k);
}
}))js";

// Both names select the same engine, and case is ignored, so "jscript" is accepted; any other
// name, including an empty one, makes SetLanguage refuse.
bool IsJavaScript(const Text& language) {
    return language.compare("JavaScript", Qt::CaseInsensitive) == 0 ||
           language.compare("JScript", Qt::CaseInsensitive) == 0;
}

// Converts a caller's argument into an engine value. No value becomes undefined, a byte array is
// read as program text into a string, and lists are converted item by item, recursively. Other
// types are tried as numbers before falling back to the engine's generic conversion.
QJSValue ToScript(QJSEngine& engine, const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            return QJSValue(QJSValue::UndefinedValue);
        case QMetaType::QByteArray:
            return QJSValue(TextToString(value.toByteArray()));
        case QMetaType::QString:
            return QJSValue(value.toString());
        case QMetaType::Bool:
            return QJSValue(value.toBool());
        case QMetaType::QVariantList: {
            const QVariantList items = value.toList();
            QJSValue array = engine.newArray(static_cast<uint>(items.size()));
            for (qsizetype i = 0; i < items.size(); ++i) {
                array.setProperty(static_cast<quint32>(i), ToScript(engine, items.at(i)));
            }
            return array;
        }
        default:
            break;
    }
    // Types that QVariant can read as a double, such as the integer and floating types, arrive as
    // JavaScript numbers; anything else falls through to toScriptValue.
    bool number = false;
    const double d = value.toDouble(&number);
    if (number) return QJSValue(d);
    return engine.toScriptValue(value);
}

// A plain value (see kHelpers) as the control hands it out: text as program text, a whole
// number within 32 bits as int, any other number as double.
QVariant FromScript(const QJSValue& value) {
    if (value.isBool()) return value.toBool();
    if (value.isString()) return StringToText(value.toString());
    // For example, 3.0 comes back as int 3, while 2.5, 1e10 (beyond int's range), NaN and Infinity
    // stay double.
    if (value.isNumber()) {
        const double d = value.toNumber();
        if (std::isfinite(d) && std::trunc(d) == d && d >= std::numeric_limits<int>::min() &&
            d <= std::numeric_limits<int>::max()) {
            return static_cast<int>(d);
        }
        return d;
    }
    // undefined and null, the only other values plain() lets through, become an empty QVariant.
    return {};
}

QString LineOf(const QString& code, int line) {
    if (line < 1) return {};
    const QStringList lines = code.split(QLatin1Char('\n'));
    if (line > lines.size()) return {};
    QString text = lines.at(line - 1);
    if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
    return text;
}

}  // namespace

// One call into the engine: the outermost call is watched for the timeout.
class ScriptControl::Call {
public:
    // depth_++ == 0 arms only the outermost call, so a script that calls back into an added object
    // which runs code again stays under the first deadline. A timeout of 0 or -1 never arms.
    explicit Call(ScriptControl& control) : control_(control) {
        armed_ = control_.depth_++ == 0 && control_.timeoutMs_ > 0;
        if (armed_) control_.watchdog_.Arm(control_.engine_.get(), control_.timeoutMs_);
    }
    // Finishing in the destructor restores depth_ on every path, including early returns.
    ~Call() { Finish(); }
    // True when the watchdog stopped the call.
    bool Finish() {
        // A second Finish, from the destructor after CallWatched's explicit one, gives the same
        // answer without decrementing depth_ again.
        if (finished_) return timedOut_;
        finished_ = true;
        if (armed_) timedOut_ = control_.watchdog_.Disarm();
        --control_.depth_;
        return timedOut_;
    }

private:
    ScriptControl& control_;
    bool armed_ = false;
    bool finished_ = false;
    bool timedOut_ = false;
};

ScriptControl::ScriptControl() = default;

// The helper values belong to the engine, so they are released before it. objects_ is destroyed
// after the engine and the watchdog last, by member order.
ScriptControl::~ScriptControl() {
    guardedEval_.reset();
    guardedCall_.reset();
    engine_.reset();
}

// Replaces the engine with a fresh one. The old helpers are released first, since they belong to
// the old engine. The names on a fresh global object are recorded before anything else is defined,
// so Procedures can skip them.
void ScriptControl::StartEngine() {
    guardedEval_.reset();
    guardedCall_.reset();
    engine_ = std::make_unique<QJSEngine>();
    builtIns_.clear();
    QJSValueIterator it(engine_->globalObject());
    while (it.hasNext()) {
        it.next();
        builtIns_.insert(it.name());
    }
    // Evaluated before any script runs, so the helpers capture the original eval, Reflect.apply
    // and SyntaxError. The returned array is held only here and never placed on the global object.
    const QJSValue helpers = engine_->evaluate(QString::fromLatin1(kHelpers));
    guardedEval_ = std::make_unique<QJSValue>(helpers.property(0));
    guardedCall_ = std::make_unique<QJSValue>(helpers.property(1));
}

bool ScriptControl::SetLanguage(const Text& language) {
    // depth_ > 0 means a script is running, for example one whose call into an added object
    // reached SetLanguage. Replacing the engine then would destroy it under the running call.
    if (!IsJavaScript(language) || depth_ > 0) return false;
    language_ = language;
    StartEngine();
    objects_.clear();  // after the engine that showed them is gone
    return true;
}

bool ScriptControl::SetState(int state) {
    state_ = state;
    return true;
}

bool ScriptControl::SetSiteWindow(quintptr window) {
    siteWindow_ = window;
    return true;
}

bool ScriptControl::SetTimeout(int timeoutMs) {
    // -1 and 0 both disable the watch, because Call arms only above 0; -2 is refused and the old
    // value is kept.
    if (timeoutMs < kNoTimeout) return false;
    timeoutMs_ = timeoutMs;
    return true;
}

bool ScriptControl::SetAllowUI(bool allow) {
    allowUi_ = allow;
    return true;
}

bool ScriptControl::SetUseSafeSubset(bool safe) {
    useSafeSubset_ = safe;
    return true;
}

TextList ScriptControl::Modules() const {
    if (!engine_) return {};
    return {Text("Global")};
}

// Only names are compared with the built-ins, so a script function stored under a built-in's name
// is left out.
TextList ScriptControl::Procedures() const {
    TextList names;
    if (!engine_) return names;
    QJSValueIterator it(engine_->globalObject());
    while (it.hasNext()) {
        it.next();
        if (builtIns_.contains(it.name())) continue;
        if (it.value().isCallable()) names.append(StringToText(it.name()));
    }
    return names;
}

// code is passed only when the failing text is known, so text stays empty for Run and for errors
// without a line.
void ScriptControl::Fail(const char* member, int number, const QString& description, int line,
                         const QString& code) {
    error_.number = number;
    error_.source = member;
    error_.description = StringToText(description);
    error_.line = line;
    error_.text = StringToText(LineOf(code, line));
}

bool ScriptControl::Begin(const char* member) {
    // Each call starts from a cleared error, so Error() reports only the latest call.
    error_ = ScriptError();
    if (!engine_) {
        Fail(member, ScriptError::kNoLanguage, QStringLiteral("no script language set"));
        return false;
    }
    return true;
}

// Reads the helpers' array. Element 0 says success; on failure, 1 is the description, 2 marks a
// SyntaxError, 3 is the line and 4 marks an undefined procedure. The procedure flag is checked
// last, so it wins if both flags are set.
bool ScriptControl::TakeOutcome(const char* member, const QJSValue& outcome, const QString& code,
                                QVariant* value) {
    // An error straight from the engine (not caught by the helpers): it was interrupted.
    if (outcome.isError() || !outcome.isArray()) {
        Fail(member, ScriptError::kRuntime, outcome.toString());
        return false;
    }
    if (outcome.property(0).toBool()) {
        if (value != nullptr) *value = FromScript(outcome.property(1));
        return true;
    }
    int number = ScriptError::kRuntime;
    if (outcome.property(2).toBool()) number = ScriptError::kSyntax;
    if (outcome.property(4).toBool()) number = ScriptError::kUndefinedProcedure;
    Fail(member, number, outcome.property(1).toString(), outcome.property(3).toInt(), code);
    return false;
}

// Runs one helper under a Call, so the watch covers exactly the engine call. A timeout is reported
// as kTimedOut in place of whatever the interrupted call returned, and the Call's destructor then
// finds it already finished.
bool ScriptControl::CallWatched(const char* member, QJSValue& helper, const QJSValueList& arguments,
                                QJSValue* outcome) {
    Call call(*this);
    *outcome = helper.call(arguments);
    if (!call.Finish()) return true;
    Fail(member, ScriptError::kTimedOut,
         QStringLiteral("script stopped after %1 ms").arg(timeoutMs_));
    return false;
}

// Shared by AddCode, ExecuteStatement and Eval. The helpers call eval indirectly, which runs the
// code in the global scope, so its declarations persist between calls.
QVariant ScriptControl::Evaluate(const char* member, const Text& code, bool* ok) {
    *ok = false;
    if (!Begin(member)) return {};
    const QString source = TextToString(code);
    QJSValue outcome;
    if (!CallWatched(member, *guardedEval_, {QJSValue(source)}, &outcome)) return {};
    QVariant value;
    *ok = TakeOutcome(member, outcome, source, &value);
    return value;
}

bool ScriptControl::AddCode(const Text& code) {
    bool ok = false;
    Evaluate("AddCode", code, &ok);
    return ok;
}

bool ScriptControl::ExecuteStatement(const Text& statement) {
    bool ok = false;
    Evaluate("ExecuteStatement", statement, &ok);
    return ok;
}

QVariant ScriptControl::Eval(const Text& expression) {
    bool ok = false;
    return Evaluate("Eval", expression, &ok);
}

QVariant ScriptControl::Run(const Text& name, const QVariantList& arguments) {
    if (!Begin("Run")) return {};
    // Extra arguments are dropped silently: 12 arguments pass the first 10.
    const qsizetype count = qMin<qsizetype>(arguments.size(), kMaxRunArguments);
    QJSValue passed = engine_->newArray(static_cast<uint>(count));
    for (qsizetype i = 0; i < count; ++i) {
        passed.setProperty(static_cast<quint32>(i), ToScript(*engine_, arguments.at(i)));
    }
    QJSValue outcome;
    // The helper looks up the name on the global object and reports an undefined procedure when it
    // is not a function.
    if (!CallWatched("Run", *guardedCall_, {QJSValue(TextToString(name)), passed}, &outcome)) {
        return {};
    }
    QVariant value;
    // No code is passed, so the error text stays empty even when a line is known; on failure,
    // value stays empty.
    TakeOutcome("Run", outcome, {}, &value);
    return value;
}

bool ScriptControl::AddObject(const Text& name, std::shared_ptr<QObject> object, bool addMembers) {
    if (!Begin("AddObject")) return false;
    // Surrounding whitespace is dropped, so " x " is added as x, and a name of only spaces is
    // refused.
    const QString global = TextToString(name).trimmed();
    if (global.isEmpty() || !object) {
        Fail("AddObject", ScriptError::kRefused, QStringLiteral("no name or no object"));
        return false;
    }
    // C++ ownership keeps the engine's garbage collector from deleting the object, and the
    // shared_ptr in objects_ keeps it alive while the engine can reach it.
    QJSEngine::setObjectOwnership(object.get(), QJSEngine::CppOwnership);
    const QJSValue wrapped = engine_->newQObject(object.get());
    // A second object under the same name replaces the global, but the first stays in objects_
    // until Reset.
    engine_->globalObject().setProperty(global, wrapped);
    objects_.push_back(std::move(object));
    if (addMembers) {
        // The member-copying script runs under a Call, so the timeout covers it and depth_ counts
        // it; its result is not inspected.
        Call call(*this);
        engine_->evaluate(QString::fromLatin1(kAddMembers))
            .call({engine_->globalObject(), wrapped});
    }
    return true;
}

bool ScriptControl::Reset() {
    // Refused while a script runs, for the same reason as SetLanguage. The error is cleared here
    // because Begin, which normally clears it, is not called.
    if (depth_ > 0) {
        error_ = ScriptError();
        Fail("Reset", ScriptError::kRefused, QStringLiteral("a script is running"));
        return false;
    }
    error_ = ScriptError();
    // Without an engine no language is set, so there is nothing to restart; objects_ is cleared
    // after the engine that showed them is replaced.
    if (engine_) StartEngine();
    objects_.clear();
    return true;
}

std::shared_ptr<ScriptControl> CreateScriptControlByProgId(const Text& progId) {
    // Case is ignored, so "scriptcontrol" also gives a control; each call makes a new one with no
    // language.
    if (progId.compare("ScriptControl", Qt::CaseInsensitive) != 0) return nullptr;
    return std::make_shared<ScriptControl>();
}

}  // namespace lumora
