/*
 * Maps a few face names used by the program's design to families more likely to be installed, in
 * order of preference. FontSubstitutes looks a face up in the table, and InstallFontSubstitutes
 * registers those lists with QFont so Qt falls back to them when drawing. InstalledFamily picks
 * the first of the face and its substitutes that the font database holds.
 */
#include "platform/FontFaces.h"

#include <QFontDatabase>

#include <array>

namespace lumora {

namespace {

struct FaceRow {
    const char* face;  // UTF-8
    std::array<const char*, 4> substitutes;
};

// Sans faces go to the WenQuanYi families, serif and brush faces to AR PL, Latin to DejaVu.
// Droid Sans Fallback is the last resort of the CJK rows.
constexpr std::array<FaceRow, 5> kFaces{{
    {"微软雅黑",
     {"WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "Noto Sans CJK SC", "Droid Sans Fallback"}},
    {"黑体",
     {"WenQuanYi Zen Hei", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Droid Sans Fallback"}},
    {"楷体", {"AR PL UKai CN", "AR PL UKai TW", "WenQuanYi Zen Hei", "Droid Sans Fallback"}},
    {"宋体", {"AR PL UMing CN", "AR PL UMing TW", "Noto Serif CJK SC", "WenQuanYi Zen Hei"}},
    {"Tahoma", {"DejaVu Sans", "Noto Sans", "Liberation Sans", "WenQuanYi Micro Hei"}},
}};

}  // namespace

QStringList FontSubstitutes(const QString& face) {
    QStringList result;
    for (const FaceRow& row : kFaces) {
        // Matching is exact and case-sensitive; a face not in the table yields an empty list.
        if (face != QString::fromUtf8(row.face)) continue;
        for (const char* family : row.substitutes)
            result << QString::fromUtf8(family);
    }
    return result;
}

void InstallFontSubstitutes() {
    for (const FaceRow& row : kFaces) {
        const QString face = QString::fromUtf8(row.face);
        // insertSubstitutions appends; only register what is not there yet.
        QStringList missing;
        const QStringList present = QFont::substitutes(face);
        // The case-insensitive check keeps repeated calls from adding a family twice, so
        // installing more than once changes nothing.
        for (const QString& family : FontSubstitutes(face))
            if (!present.contains(family, Qt::CaseInsensitive)) missing << family;
        if (!missing.isEmpty()) QFont::insertSubstitutions(face, missing);
    }
}

QString InstalledFamily(const QString& face) {
    if (face.isEmpty()) return {};
    const QStringList families = QFontDatabase::families();
    const auto installed = [&](const QString& family) {
        return families.contains(family, Qt::CaseInsensitive);
    };
    // The requested face wins when it is installed; otherwise the first installed substitute in
    // table order is used, and the result is empty when none is installed.
    if (installed(face)) return face;
    for (const QString& family : FontSubstitutes(face))
        if (installed(family)) return family;
    return {};
}

QFont DesignFont(const QString& face, int pixelSize) {
    QFont font(face);
    // A size of 0 or less falls back to 12 pixels, and the weight is always set to normal.
    font.setPixelSize(pixelSize > 0 ? pixelSize : 12);
    font.setWeight(QFont::Normal);
    return font;
}

}  // namespace lumora
