#include "scripting/RegExp.h"

namespace lumora {

RegExp::~RegExp() = default;

std::unique_ptr<RegExp> RegExp::Copy() const {
    return std::make_unique<RegExp>(*this);
}

bool RegExp::Create(const Text& pattern, std::optional<bool> caseSensitive,
                    std::optional<bool> global) {
    component_.reset();
    auto component = std::make_shared<RegExpComponent>();
    // A pattern that does not compile leaves no component behind: an empty pattern in its
    // place would match everywhere after a failed Create.
    if (!component->SetPattern(pattern)) return false;
    component->SetIgnoreCase(!caseSensitive.value_or(false));
    component->SetGlobal(global.value_or(true));
    component_ = std::move(component);
    return true;
}

bool RegExp::Test(const Text& text) const {
    return component_ && component_->Test(text);
}

int RegExp::Execute(const Text& text) {
    if (!component_) return 0;
    matches_ = component_->Execute(text);
    return matches_->Count();
}

Text RegExp::GetMatch(int matchIndex) const {
    Text value;
    if (component_ && matches_) matches_->Value(matchIndex - 1, value);
    return value;
}

int RegExp::GetSubMatchCount(int matchIndex) const {
    if (!component_ || !matches_) return 0;
    const int count = matches_->SubMatchCount(matchIndex - 1);
    return count < 0 ? 0 : count;
}

Text RegExp::GetSubMatch(int matchIndex, int groupIndex) const {
    Text value;
    if (component_ && matches_) matches_->SubMatch(matchIndex - 1, groupIndex - 1, value);
    return value;
}

namespace {

// Every occurrence of `what` replaced, scanning from the start; an empty `what` changes nothing.

}  // namespace

Text RegExp::Replace(Text& text, std::optional<Text> replacement,
                     std::optional<bool> caseSensitive) {
    const Text with = replacement.value_or(Text());
    const bool ignoreCase = !caseSensitive.value_or(true);
    const int count = Execute(text);
    for (int i = 1; i <= count; ++i)
        text = ReplaceText(text, GetMatch(i), with, ignoreCase);
    return text;
}

}  // namespace lumora
