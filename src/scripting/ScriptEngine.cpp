/*
 * Forwards each scripting call to a shared ScriptControl and gives an empty value, false or 0 when
 * there is no control. The constructor creates the control with the default progId, which the
 * factory always accepts, and Create can later swap in a new one. Copies share the control through
 * the shared_ptr, so language, code and errors set through one copy are seen by all.
 */
#include "scripting/ScriptEngine.h"

namespace lumora {

namespace {
const char kControlProgId[] = "ScriptControl";
const char kDefaultLanguage[] = "JavaScript";
}  // namespace

// Qt needs no per-thread start or end of a component system, so neither construction nor
// destruction has one.
ScriptEngine::ScriptEngine() {
    Create();
}

ScriptEngine::~ScriptEngine() = default;

std::unique_ptr<ScriptEngine> ScriptEngine::Copy() const {
    // The copy constructor is protected, hence new rather than make_unique; it copies only the
    // shared_ptr, so both objects drive one control.
    return std::unique_ptr<ScriptEngine>(new ScriptEngine(*this));
}

std::shared_ptr<ScriptControl> ScriptEngine::GetComponent() {
    return component;
}

bool ScriptEngine::Create(const std::optional<Text>& progId) {
    std::shared_ptr<ScriptControl> created =
        CreateScriptControlByProgId(progId.value_or(Text(kControlProgId)));
    // An unknown progId leaves the current control in place rather than clearing it.
    if (!created) return false;
    component = std::move(created);
    return true;
}

bool ScriptEngine::SetLanguage(const std::optional<Text>& language) {
    // An omitted language becomes "JavaScript"; an unknown name or a running script makes the
    // control refuse, and this returns false.
    return component && component->SetLanguage(language.value_or(Text(kDefaultLanguage)));
}

Text ScriptEngine::GetLanguage() {
    return component ? component->Language() : Text();
}

bool ScriptEngine::SetState(int state) {
    return component && component->SetState(state);
}

int ScriptEngine::GetState() {
    return component ? component->State() : 0;
}

bool ScriptEngine::SetSiteWindow(quintptr window) {
    return component && component->SetSiteWindow(window);
}

quintptr ScriptEngine::GetSiteWindow() {
    return component ? component->SiteWindow() : 0;
}

bool ScriptEngine::SetTimeout(int timeoutMs) {
    return component && component->SetTimeout(timeoutMs);
}

int ScriptEngine::GetTimeout() {
    // Without a control this reads 0, a value the control itself treats as no limit.
    return component ? component->Timeout() : 0;
}

bool ScriptEngine::SetAllowUI(bool allow) {
    return component && component->SetAllowUI(allow);
}

bool ScriptEngine::GetAllowUI() {
    // Without a control, GetAllowUI and GetUseSafeSubset read false, even though the control's own
    // default for AllowUI is true.
    return component && component->AllowUI();
}

bool ScriptEngine::SetUseSafeSubset(bool safe) {
    return component && component->SetUseSafeSubset(safe);
}

bool ScriptEngine::GetUseSafeSubset() {
    return component && component->UseSafeSubset();
}

std::shared_ptr<const TextList> ScriptEngine::GetModules() {
    if (!component) return nullptr;
    // Each call copies the list into a new const object, so later calls on the control do not
    // change one already handed out.
    return std::make_shared<const TextList>(component->Modules());
}

std::shared_ptr<const ScriptError> ScriptEngine::GetError() {
    if (!component) return nullptr;
    return std::make_shared<const ScriptError>(component->Error());
}

std::shared_ptr<QObject> ScriptEngine::GetCodeObject() {
    return nullptr;
}

std::shared_ptr<const TextList> ScriptEngine::GetProcedures() {
    if (!component) return nullptr;
    return std::make_shared<const TextList>(component->Procedures());
}

int ScriptEngine::AddObject(const Text& name, std::shared_ptr<QObject> object,
                            const std::optional<bool>& addMembers) {
    if (component) component->AddObject(name, std::move(object), addMembers.value_or(false));
    return 0;
}

int ScriptEngine::Reset() {
    if (component) component->Reset();
    return 0;
}

int ScriptEngine::AddCode(const Text& code) {
    if (component) component->AddCode(code);
    return 0;
}

QVariant ScriptEngine::Eval(const Text& expression) {
    return component ? component->Eval(expression) : QVariant();
}

int ScriptEngine::ExecuteStatement(const Text& statement) {
    if (component) component->ExecuteStatement(statement);
    return 0;
}

QVariant ScriptEngine::Run(const Text& name, const QVariantList& arguments) {
    return component ? component->Run(name, arguments) : QVariant();
}

}  // namespace lumora
