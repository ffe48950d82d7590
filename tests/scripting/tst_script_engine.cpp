// The script engine object over our script control: defining functions, calling them by name
// with up to ten arguments, silent failure on every kind of script error, the timeout that
// stops a runaway script, languages, Reset and a second Create.
#include <QTest>

#include "platform/CodePage.h"
#include "scripting/ScriptEngine.h"

using lumora::ScriptEngine;
using lumora::ScriptError;
using lumora::Text;
using lumora::TextList;

namespace {

// Converts a UTF-8 literal through Utf8ToText, so Chinese code and arguments can be written
// readably.
Text T(const char* utf8) {
    return lumora::Utf8ToText(utf8);
}

// Builds the list 1..count, for example 1,2,3 for count 3; a count of 0 gives an empty list.
QVariantList Numbers(int count) {
    QVariantList list;
    for (int i = 1; i <= count; ++i)
        list.append(i);
    return list;
}

// A new engine with JavaScript selected, as both callers in the program make it.
std::unique_ptr<ScriptEngine> JavaScriptEngine() {
    // SetLanguage with no argument selects JavaScript, as the language rows confirm.
    auto engine = std::make_unique<ScriptEngine>();
    engine->SetLanguage();
    return engine;
}

}  // namespace

// Each *_data slot adds rows, and the slot of the same name runs once per row.
class TestScriptEngine : public QObject {
    Q_OBJECT
private slots:
    void run_data();
    void run();
    void runawayScriptIsStopped_data();
    void runawayScriptIsStopped();
    void language_data();
    void language();
    void errorNamesTheLine();
    void globalsLiveUntilReset();
    void secondCreateStartsEmpty();
    void copySharesTheControl();
    void addObject_data();
    void addObject();
};

// codeError is the error number expected after ExecuteStatement and runError the one expected
// after Run; both are ScriptError values stored as int.
void TestScriptEngine::run_data() {
    QTest::addColumn<Text>("code");
    QTest::addColumn<Text>("procedure");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<int>("codeError");
    QTest::addColumn<int>("runError");

    // join returns every argument it received, separated by commas, so its text shows how many
    // arguments reached the script.
    const Text join("function join(){return Array.prototype.join.call(arguments, ',');}");
    QTest::newRow("no arguments") << Text("function count(){return arguments.length;}")
                                  << Text("count") << QVariantList() << QVariant(0)
                                  << int(ScriptError::kNone) << int(ScriptError::kNone);
    QTest::newRow("ten arguments all passed")
        << join << Text("join") << Numbers(10) << QVariant(Text("1,2,3,4,5,6,7,8,9,10"))
        << int(ScriptError::kNone) << int(ScriptError::kNone);
    // Numbers(12) supplies 12 values, but only the first ten arrive, so the result ends at 10.
    QTest::newRow("twelve arguments: the first ten passed")
        << join << Text("join") << Numbers(12) << QVariant(Text("1,2,3,4,5,6,7,8,9,10"))
        << int(ScriptError::kNone) << int(ScriptError::kNone);
    QTest::newRow("Chinese text in and out")
        << T("function twice(s){return s+'：'+s;}") << Text("twice") << QVariantList{T("周杰伦")}
        << QVariant(T("周杰伦：周杰伦")) << int(ScriptError::kNone) << int(ScriptError::kNone);
    // 3/2 comes back as the double 1.5, not truncated to an integer.
    QTest::newRow("fraction stays a number")
        << Text("function half(n){return n/2;}") << Text("half") << QVariantList{3} << QVariant(1.5)
        << int(ScriptError::kNone) << int(ScriptError::kNone);
    // An object result is turned into text through its own toString.
    QTest::newRow("object result as its text")
        << Text("function o(){return {toString:function(){return 'seven';}};}") << Text("o")
        << QVariantList() << QVariant(Text("seven")) << int(ScriptError::kNone)
        << int(ScriptError::kNone);
    // An undefined result comes back as an invalid QVariant.
    QTest::newRow("undefined result empty")
        << Text("function nothing(){}") << Text("nothing") << QVariantList() << QVariant()
        << int(ScriptError::kNone) << int(ScriptError::kNone);
    QTest::newRow("undefined procedure")
        << Text("function defined(){return 1;}") << Text("Undefined") << QVariantList()
        << QVariant() << int(ScriptError::kNone) << int(ScriptError::kUndefinedProcedure);
    // A name bound to something other than a function is reported the same way as a name that is
    // not defined.
    QTest::newRow("a variable is no procedure")
        << Text("var notAFunction = 3;") << Text("notAFunction") << QVariantList() << QVariant()
        << int(ScriptError::kNone) << int(ScriptError::kUndefinedProcedure);
    // The syntax error is reported by ExecuteStatement, and since broken was never defined, Run
    // then reports an undefined procedure.
    QTest::newRow("syntax error defines nothing")
        << Text("function broken(s){return s.indexOf(;}") << Text("broken") << QVariantList{1}
        << QVariant() << int(ScriptError::kSyntax) << int(ScriptError::kUndefinedProcedure);
    QTest::newRow("run-time error")
        << Text("function bad(){return missing.length;}") << Text("bad") << QVariantList()
        << QVariant() << int(ScriptError::kNone) << int(ScriptError::kRuntime);
    QTest::newRow("thrown plain value")
        << Text("function boom(){throw 5;}") << Text("boom") << QVariantList() << QVariant()
        << int(ScriptError::kNone) << int(ScriptError::kRuntime);
    // Even when turning the thrown value into text throws again, Run reports a run-time error, and
    // run() requires a non-empty description.
    QTest::newRow("thrown value whose text throws")
        << Text("function boom(){throw {toString:function(){throw 1;}};}") << Text("boom")
        << QVariantList() << QVariant() << int(ScriptError::kNone) << int(ScriptError::kRuntime);
    // Stack exhaustion from unbounded recursion is reported as an ordinary run-time error.
    QTest::newRow("endless recursion")
        << Text("function deep(){return deep();}") << Text("deep") << QVariantList() << QVariant()
        << int(ScriptError::kNone) << int(ScriptError::kRuntime);
    // Run must still return 1 after the script has set these globals to null.
    QTest::newRow("code that replaces eval and apply cannot break the control")
        << Text(
               "eval = null; Function.prototype.apply = null; Reflect.apply = null;"
               "function one(){return 1;}")
        << Text("one") << QVariantList() << QVariant(1) << int(ScriptError::kNone)
        << int(ScriptError::kNone);
}

// ExecuteStatement returns 0 even for the syntax-error row, so errors are read only through
// GetError. Each call sets its own error number, since the value after Run is checked apart from
// the one after ExecuteStatement.
void TestScriptEngine::run() {
    QFETCH(Text, code);
    QFETCH(Text, procedure);
    QFETCH(QVariantList, arguments);
    QFETCH(QVariant, expected);
    QFETCH(int, codeError);
    QFETCH(int, runError);

    auto engine = JavaScriptEngine();
    QCOMPARE(engine->ExecuteStatement(code), 0);
    QCOMPARE(engine->GetError()->number, codeError);
    const QVariant result = engine->Run(procedure, arguments);
    QCOMPARE(result, expected);
    QCOMPARE(engine->GetError()->number, runError);
    if (runError != ScriptError::kNone) QVERIFY(!engine->GetError()->description.isEmpty());
}

void TestScriptEngine::runawayScriptIsStopped_data() {
    QTest::addColumn<Text>("code");
    // Rows with an empty procedure expect ExecuteStatement itself to time out, and then Run is
    // never called.
    QTest::addColumn<Text>("procedure");  // empty: the code itself runs away

    QTest::newRow("loop in a procedure") << Text("function spin(){for(;;){}}") << Text("spin");
    QTest::newRow("loop in the statement") << Text("while (true) {}") << Text();
    // Catching whatever stops the inner loop must not keep the script alive; the row still expects
    // kTimedOut.
    QTest::newRow("loop that catches what stops it")
        << Text("function spin(){while(true){try{for(;;){}}catch(e){}}}") << Text("spin");
    // The runaway code here runs only while the result is turned into text after the function has
    // returned.
    QTest::newRow("loop in the text form of the result")
        << Text("function o(){return {toString:function(){for(;;){}}};}") << Text("o");
}

// SetTimeout must accept 200 and GetTimeout must read the same value back. A stopped call yields
// an invalid QVariant and kTimedOut, and the next Eval must clear the error.
void TestScriptEngine::runawayScriptIsStopped() {
    QFETCH(Text, code);
    QFETCH(Text, procedure);

    auto engine = JavaScriptEngine();
    QVERIFY(engine->SetTimeout(200));
    QCOMPARE(engine->GetTimeout(), 200);
    engine->ExecuteStatement(code);
    QVariant result;
    if (!procedure.isEmpty()) {
        // For procedure rows, defining the function must succeed before Run is called, so any
        // timeout comes from Run.
        QCOMPARE(engine->GetError()->number, int(ScriptError::kNone));
        result = engine->Run(procedure, {});
    }
    QCOMPARE(result, QVariant());
    QCOMPARE(engine->GetError()->number, int(ScriptError::kTimedOut));
    // The engine takes the next call as usual.
    QCOMPARE(engine->Eval("6*7"), QVariant(42));
    QCOMPARE(engine->GetError()->number, int(ScriptError::kNone));
}

// readBack is the name exactly as given, with its case kept; a refused name leaves the language
// empty.
void TestScriptEngine::language_data() {
    QTest::addColumn<std::optional<Text>>("language");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Text>("readBack");

    QTest::newRow("omitted selects JavaScript")
        << std::optional<Text>() << true << Text("JavaScript");
    QTest::newRow("JScript") << std::optional<Text>("JScript") << true << Text("JScript");
    QTest::newRow("any case") << std::optional<Text>("javascript") << true << Text("javascript");
    QTest::newRow("VBScript refused") << std::optional<Text>("VBScript") << false << Text();
    QTest::newRow("empty name refused") << std::optional<Text>(Text()) << false << Text();
}

// The component exists before any language is set. Without an accepted language, Eval gives an
// invalid QVariant and kNoLanguage.
void TestScriptEngine::language() {
    QFETCH(std::optional<Text>, language);
    QFETCH(bool, accepted);
    QFETCH(Text, readBack);

    ScriptEngine engine;
    QVERIFY(engine.GetComponent() != nullptr);  // made at construction
    QCOMPARE(engine.SetLanguage(language), accepted);
    QCOMPARE(engine.GetLanguage(), readBack);
    QCOMPARE(engine.Eval("1+2"), accepted ? QVariant(3) : QVariant());
    QCOMPARE(engine.GetError()->number,
             int(accepted ? ScriptError::kNone : ScriptError::kNoLanguage));
}

void TestScriptEngine::errorNamesTheLine() {
    auto engine = JavaScriptEngine();
    engine->ExecuteStatement("var a = 1;\r\nvar b = a + ;\r\nvar c = 3;");
    const auto error = engine->GetError();
    QCOMPARE(error->number, int(ScriptError::kSyntax));
    QCOMPARE(error->source, Text("ExecuteStatement"));
    QCOMPARE(error->line, 2);
    QCOMPARE(error->text, Text("var b = a + ;"));
}

// A global made by ExecuteStatement is visible to a function added through AddCode. GetProcedures
// lists the function times but not the variable factor.
void TestScriptEngine::globalsLiveUntilReset() {
    auto engine = JavaScriptEngine();
    engine->ExecuteStatement("var factor = 3;");
    engine->AddCode("function times(n){return n*factor;}");
    QCOMPARE(engine->Run("times", {5}), QVariant(15));
    QCOMPARE(*engine->GetProcedures(), TextList{"times"});

    // Reset returns 0 and clears globals and procedures, but keeps the language.
    QCOMPARE(engine->Reset(), 0);
    QCOMPARE(engine->Run("times", {5}), QVariant());
    QCOMPARE(engine->GetError()->number, int(ScriptError::kUndefinedProcedure));
    QCOMPARE(engine->Eval("typeof factor"), QVariant(Text("undefined")));
    QCOMPARE(engine->GetLanguage(), Text("JavaScript"));  // kept by Reset
    QVERIFY(engine->GetProcedures()->isEmpty());
}

// A Create whose name cannot be made returns false and keeps the old component with its functions.
// Create with no name builds a fresh component with no language, so Run then fails with
// kNoLanguage rather than kUndefinedProcedure.
void TestScriptEngine::secondCreateStartsEmpty() {
    auto engine = JavaScriptEngine();
    engine->ExecuteStatement("function f(){return 1;}");
    const auto first = engine->GetComponent();

    QVERIFY(!engine->Create("NoSuch.Control"));
    QCOMPARE(engine->GetComponent(), first);  // kept when none can be made
    QCOMPARE(engine->Run("f"), QVariant(1));

    QVERIFY(engine->Create());
    QVERIFY(engine->GetComponent() != first);
    QCOMPARE(engine->GetLanguage(), Text());
    QCOMPARE(engine->Run("f"), QVariant());
    QCOMPARE(engine->GetError()->number, int(ScriptError::kNoLanguage));
}

// The copy works on the same control, so a function defined through the copy still runs after the
// original engine is destroyed.
void TestScriptEngine::copySharesTheControl() {
    auto engine = JavaScriptEngine();
    const std::unique_ptr<ScriptEngine> copy = engine->Copy();
    copy->ExecuteStatement("function shared(){return 'yes';}");
    engine.reset();
    QCOMPARE(copy->Run("shared"), QVariant(Text("yes")));
}

// memberAsGlobal is what a bare objectName evaluates to: invalid when members are not added as
// globals, and "station" when they are.
void TestScriptEngine::addObject_data() {
    QTest::addColumn<std::optional<bool>>("addMembers");
    QTest::addColumn<QVariant>("memberAsGlobal");

    QTest::newRow("members omitted: only the object") << std::optional<bool>() << QVariant();
    QTest::newRow("members as globals of their own")
        << std::optional<bool>(true) << QVariant(Text("station"));
}

void TestScriptEngine::addObject() {
    QFETCH(std::optional<bool>, addMembers);
    QFETCH(QVariant, memberAsGlobal);

    auto engine = JavaScriptEngine();
    auto object = std::make_shared<QObject>();
    object->setObjectName("station");
    // After the move below, the test holds no owning pointer, so watched expiring after Reset
    // shows that the engine let go of the object there.
    const std::weak_ptr<QObject> watched = object;
    QCOMPARE(engine->AddObject("radio", std::move(object), addMembers), 0);
    QCOMPARE(engine->GetError()->number, int(ScriptError::kNone));
    QCOMPARE(engine->Eval("radio.objectName"), QVariant(Text("station")));
    QCOMPARE(engine->Eval("typeof objectName === 'undefined' ? undefined : objectName"),
             memberAsGlobal);

    // The control keeps the object until Reset.
    QVERIFY(!watched.expired());
    engine->Reset();
    QVERIFY(watched.expired());
    QCOMPARE(engine->Eval("typeof radio"), QVariant(Text("undefined")));
}

QTEST_GUILESS_MAIN(TestScriptEngine)
#include "tst_script_engine.moc"
