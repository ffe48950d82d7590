#pragma once
// `RegExp`: one pattern compiled by our regular-expression component, run over program text,
// handing out matches and their groups by 1-based index. Used for one parse and then destroyed.
// Failures are silent: no component, no matches or an index outside the collection give empty
// text, 0 or false. Single-threaded.

#include <memory>
#include <optional>

#include "scripting/RegExpComponent.h"
#include "text/Text.h"

namespace lumora {

class RegExp {
public:
    RegExp() = default;  // holds neither component nor matches until Create
    virtual ~RegExp();
    // A new object sharing this one's component and matches.
    virtual std::unique_ptr<RegExp> Copy() const;

    // Compiles `pattern`; case is ignored unless caseSensitive (default false), and Execute
    // finds every match when global (default true). False when the pattern does not compile;
    // the object then holds no component (the previous matches stay).
    virtual bool Create(const Text& pattern, std::optional<bool> caseSensitive = std::nullopt,
                        std::optional<bool> global = std::nullopt);
    virtual bool Test(const Text& text) const;
    // Number of matches in `text`; they replace the previous ones. Without a component: 0 and
    // the previous matches stay.
    virtual int Execute(const Text& text);
    virtual Text GetMatch(int matchIndex) const;
    virtual int GetSubMatchCount(int matchIndex) const;
    // The text group `groupIndex` captured in match `matchIndex`, both from 1. Groups count
    // across every branch of an alternation; a group that took no part reads as empty text.
    virtual Text GetSubMatch(int matchIndex, int groupIndex) const;
    // Finds the matches once, then replaces each match's text literally wherever it occurs in
    // the current text, from the start (case-sensitively unless caseSensitive is false; default
    // true). The replacement defaults to empty text. Returns the result and leaves it in `text`.
    virtual Text Replace(Text& text, std::optional<Text> replacement = std::nullopt,
                         std::optional<bool> caseSensitive = std::nullopt);

private:
    std::shared_ptr<RegExpComponent> component_;
    std::shared_ptr<const RegExpMatchCollection> matches_;
};

}  // namespace lumora
