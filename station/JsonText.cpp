#include "station/JsonText.h"

namespace lumora::station {

namespace {

void AppendUnitEscape(QByteArray& out, char16_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

}  // namespace

QByteArray JsonString(const QString& value) {
    QByteArray out;
    // Only a lower bound: every escape makes the output longer than this.
    out.reserve(value.size() + 2);
    out += '"';
    for (QChar ch : value) {
        const char16_t unit = ch.unicode();
        switch (unit) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'/':
                out += "\\/";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            default:
                // Surrogates arrive here one unit at a time, which yields the pair of escapes.
                if (unit < 0x20 || unit >= 0x7F) {
                    AppendUnitEscape(out, unit);
                } else {
                    out += static_cast<char>(unit);
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace lumora::station
