/*
 * Turns the colour text of a layout row into a QColor. StringToColor tries the name table first,
 * then the CSS names behind "clweb", then the "#" forms and last an integer, which ausWert takes
 * apart byte by byte. The name table is built from the same ausWert and kSystemfarben that serve
 * the integers, so a system colour comes out the same by name and by number. Text that no step
 * accepts ends in a ConvertError.
 */
#include "display/farben.h"
#include "common/versionen.h"
#include <QHash>
#include <iterator>
#include <limits>

namespace {

// Windows' default values of the system colours, by their index (the low byte of 0xFF0000xx).
constexpr quint32 kSystemfarben[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

// Red sits in the high byte here, the reverse of the integer notation: 0x99B4D1 gives 153, 180,
// 209. Values from kSystemfarben must come through this function, not through ausWert.
QColor rgb(quint32 v) { return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)); }

// The colour from a value of the integer notation (0x00BBGGRR, or a system colour 0xFF0000xx).
QColor ausWert(qint64 wert)
{
    // Cutting to 32 bits lets negative decimals name system colours: -16777201 becomes 0xFF00000F,
    // index 15, the colour of clBtnFace.
    const quint32 v = static_cast<quint32>(wert);
    if ((v & 0xFF000000u) == 0xFF000000u) {
        const quint32 index = v & 0xFFu;
        if (index < std::size(kSystemfarben))
            return rgb(kSystemfarben[index]);
        // The table ends at index 30; a higher index has no entry and is drawn black instead of
        // failing.
        return Qt::black;
    }
    // A top byte other than 0xFF is ignored, so 0x020000FF is plain red like 0x000000FF.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

const QHash<QString, QColor>& namen()
{
    // Built once, on the first lookup. The keys are stored in lower case because StringToColor
    // looks up the lowered text.
    static const QHash<QString, QColor> tabelle = [] {
        QHash<QString, QColor> t;
        auto bgr = [&](const char* name, qint64 wert) { t.insert(QString::fromLatin1(name).toLower(), ausWert(wert)); };
        bgr("clBlack", 0x000000);      bgr("clMaroon", 0x000080);   bgr("clGreen", 0x008000);
        bgr("clOlive", 0x008080);      bgr("clNavy", 0x800000);     bgr("clPurple", 0x800080);
        bgr("clTeal", 0x808000);       bgr("clGray", 0x808080);     bgr("clSilver", 0xC0C0C0);
        bgr("clRed", 0x0000FF);        bgr("clLime", 0x00FF00);     bgr("clYellow", 0x00FFFF);
        bgr("clBlue", 0xFF0000);       bgr("clFuchsia", 0xFF00FF);  bgr("clAqua", 0xFFFF00);
        bgr("clWhite", 0xFFFFFF);      bgr("clLtGray", 0xC0C0C0);   bgr("clDkGray", 0x808080);
        bgr("clMoneyGreen", 0xC0DCC0); bgr("clSkyBlue", 0xF0CAA6);  bgr("clCream", 0xF0FBFF);
        bgr("clMedGray", 0xA4A0A0);
        // No colour of their own; drawn as black.
        bgr("clNone", 0x000000);       bgr("clDefault", 0x000000);
        // The position in this list is the index into kSystemfarben, so both must keep the same
        // order and length. The nullptr holds place 25, which has a value but no name.
        const char* system[] = {
            "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu", "clWindow",
            "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder",
            "clInactiveBorder", "clAppWorkSpace", "clHighlight", "clHighlightText", "clBtnFace",
            "clBtnShadow", "clGrayText", "clBtnText", "clInactiveCaptionText", "clBtnHighlight",
            "cl3DDkShadow", "cl3DLight", "clInfoText", "clInfoBk", nullptr, "clHotLight",
            "clGradientActiveCaption", "clGradientInactiveCaption", "clMenuHighlight", "clMenuBar"};
        for (int i = 0; i < int(std::size(system)); ++i)
            if (system[i])
                t.insert(QString::fromLatin1(system[i]).toLower(), rgb(kSystemfarben[i]));
        return t;
    }();
    return tabelle;
}

int hexZiffer(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Leaves the target untouched when it returns false, so the caller can go on to the next notation.
bool ausHash(const QString& text, QColor* farbe)
{
    if (!text.startsWith(QLatin1Char('#')))
        return false;
    const QString ziffern = text.mid(1);
    if (ziffern.size() != 6 && ziffern.size() != 3)
        return false;
    // Checked digit by digit first, since the toInt calls below do not report a failure.
    for (QChar c : ziffern)
        if (hexZiffer(c) < 0)
            return false;
    if (ziffern.size() == 3) {
        // Times 17 repeats the digit: "8" becomes 136, which is 0x88, and "F" becomes 255.
        auto doppelt = [&](int i) { return hexZiffer(ziffern[i]) * 17; };
        *farbe = QColor(doppelt(0), doppelt(1), doppelt(2));
    } else {
        *farbe = QColor(ziffern.left(2).toInt(nullptr, 16), ziffern.mid(2, 2).toInt(nullptr, 16),
                        ziffern.mid(4, 2).toInt(nullptr, 16));
    }
    return true;
}

}

QColor StringToColor(const QString& text)
{
    const QString klein = text.toLower();
    auto it = namen().constFind(klein);
    if (it != namen().constEnd())
        return *it;
    // The web colours carry the CSS colour names behind their prefix.
    if (klein.startsWith(QLatin1String("clweb"))) {
        const QString css = klein.mid(5);
        bool nurBuchstaben = !css.isEmpty();
        for (QChar c : css)
            nurBuchstaben = nurBuchstaben && c >= QLatin1Char('a') && c <= QLatin1Char('z');
        // QColor reads other notations than names too; the letters-only test keeps those out. An
        // unknown name falls through to the steps below and ends in the ConvertError.
        const QColor web(css);
        if (nurBuchstaben && web.isValid())
            return web;
    }
    QColor farbe;
    if (ausHash(text, &farbe))
        return farbe;

    bool ok = false;
    qint64 wert = 0;
    if (text.startsWith(QLatin1Char('$'))) {
        const QString hex = text.mid(1);
        // Eight digits are the full 32 bits, so "$FF00000F" is allowed although the same value in
        // decimal, 4294967247, is outside the signed range tested below.
        bool alleHex = !hex.isEmpty() && hex.size() <= 8;
        for (QChar c : hex)
            alleHex = alleHex && hexZiffer(c) >= 0;
        if (alleHex)
            wert = hex.toLongLong(&ok, 16);
    } else if (!text.isEmpty() && !text.front().isSpace() && !text.back().isSpace()) {
        // toLongLong would skip blanks at either end, hence the test for them in the condition
        // above.
        wert = text.toLongLong(&ok, 10);
        ok = ok && wert >= std::numeric_limits<qint32>::min() && wert <= std::numeric_limits<qint32>::max();
    }
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
    return ausWert(wert);
}
