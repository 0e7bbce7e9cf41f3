/*
 * Reads values out of competition documents, checks a parsed document's root and DTD, and prepares
 * text for writing. Reading goes through the platform::xml lookups and treats absent or blank
 * content as empty instead of failing. On the writing side, text is reduced to characters XML can
 * hold and times are formatted. A separate repair step recovers UTF-8 text that was once decoded
 * as Windows-1252. The functions share no state and can be called in any order.
 */
#include "exchange/wettbewerbxml.h"
#include <QStringDecoder>
#include <libxml/entities.h>
#include <libxml/hash.h>

namespace wettbewerbxml {

namespace {

// Tests the four white space characters of XML only, so a no-break space counts as content. An
// empty string gives true.
bool nurLeerraum(const QString& s)
{
    for (QChar c : s)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

// Windows-1252 byte of a character, -1 when the code page has none. The five bytes that the code
// page leaves undefined map to the control characters of the same number, as Windows converts them.
int cp1252(char16_t u)
{
    // In these ranges the byte equals the code point. Of 0x80 to 0x9F only the five listed below
    // pass; U+0085, for instance, gives -1.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    switch (u) {
    case 0x0081: case 0x008D: case 0x008F: case 0x0090: case 0x009D: return u;
    case 0x20AC: return 0x80; case 0x201A: return 0x82; case 0x0192: return 0x83; case 0x201E: return 0x84;
    case 0x2026: return 0x85; case 0x2020: return 0x86; case 0x2021: return 0x87; case 0x02C6: return 0x88;
    case 0x2030: return 0x89; case 0x0160: return 0x8A; case 0x2039: return 0x8B; case 0x0152: return 0x8C;
    case 0x017D: return 0x8E; case 0x2018: return 0x91; case 0x2019: return 0x92; case 0x201C: return 0x93;
    case 0x201D: return 0x94; case 0x2022: return 0x95; case 0x2013: return 0x96; case 0x2014: return 0x97;
    case 0x02DC: return 0x98; case 0x2122: return 0x99; case 0x0161: return 0x9A; case 0x203A: return 0x9B;
    case 0x0153: return 0x9C; case 0x017E: return 0x9E; case 0x0178: return 0x9F;
    default: return -1;
    }
}

// Letters of the Latin scripts (with their combining accents), digits, blanks, and the punctuation
// and signs of ASCII, Latin-1 and the general punctuation block: what the names, dates and times
// of a competition are written with.
bool lateinischerText(const QString& s)
{
    // Works on single UTF-16 units. Surrogates are neither letter, digit nor sign, so a character
    // beyond U+FFFF makes the result false.
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (c.isLetter()) {
            if (c.script() != QChar::Script_Latin)
                return false;
        } else if (u >= 0x0300 && u <= 0x036F) {
            // combining accents of a decomposed letter
        } else if (c.isDigit()) {
            if (u > 0x7F)
                return false;
        } else if (u == u' ' || u == 0x00A0) {
        } else if (c.isPunct() || c.isSymbol()) {
            if (!((u >= 0x21 && u <= 0x7E) || (u >= 0xA1 && u <= 0xBF) || u == 0xD7 || u == 0xF7 || (u >= 0x2010 && u <= 0x2044)
                  || u == 0x20AC))
                return false;
        } else {
            // Control characters end up here, line breaks and tabs included.
            return false;
        }
    }
    return true;
}

// A DTD without such declarations may have no table at all, which counts as zero.
int anzahl(xmlHashTablePtr table) { return table ? xmlHashSize(table) : 0; }

}

// Blank text becomes an empty but non-null string; other text is returned with its surrounding
// blanks.
QString Wert(xmlNodePtr parent, const QString& name)
{
    const QString t = platform::xml::text(platform::xml::element(parent, name));
    return nurLeerraum(t) ? QString(QLatin1String("")) : t;
}

// Walks all steps but the last and leaves that one to the simple form: {A, B, C} looks up A, then
// B, and reads C. A missing step passes null on to the next lookup. An empty path gives a null
// string.
QString Wert(xmlNodePtr parent, std::initializer_list<QString> path)
{
    if (path.size() == 0)
        return {};
    const QString* last = path.end() - 1;
    xmlNodePtr node = parent;
    for (const QString* step = path.begin(); step != last; ++step)
        node = platform::xml::element(node, *step);
    return Wert(node, *last);
}

// A missing list and a list without children give the same empty result.
QList<xmlNodePtr> Liste(xmlNodePtr parent, const QString& listName)
{
    xmlNodePtr list = platform::xml::element(parent, listName);
    return list ? platform::xml::elements(list) : QList<xmlNodePtr>();
}

bool IstWettbewerbsdatei(const platform::xml::Document& doc)
{
    xmlNodePtr root = doc.root();
    if (!root || platform::xml::name(root) != kRoot)
        return false;
    // A default namespace on the root is accepted, a prefixed root such as <k:...> is not.
    return !root->ns || !root->ns->prefix;
}

bool HatEntitaeten(const platform::xml::Document& doc)
{
    xmlDocPtr d = doc.get();
    if (!d)
        return false;
    if (d->extSubset)
        return true;
    xmlDtdPtr dtd = d->intSubset;
    if (!dtd)
        return false;
    // Catches a DOCTYPE that merely refers to an external DTD, even when the parser has not loaded
    // it and extSubset is null.
    if (dtd->ExternalID || dtd->SystemID)
        return true;
    // An internal DTD that declares elements but no general or parameter entities gives false.
    return anzahl(static_cast<xmlHashTablePtr>(dtd->entities)) > 0 || anzahl(static_cast<xmlHashTablePtr>(dtd->pentities)) > 0;
}

QString NurXmlZeichen(const QString& value)
{
    QString out;
    out.reserve(value.size());
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = value[i].unicode();
        if (QChar::isHighSurrogate(u)) {
            // A complete pair is copied whole and the index moves past its second half; a lone
            // half is dropped.
            if (i + 1 < n && QChar::isLowSurrogate(value[i + 1].unicode())) {
                out += value[i];
                out += value[++i];
            }
            continue;
        }
        if (QChar::isLowSurrogate(u))
            continue;
        const bool erlaubt = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u != 0xFFFE && u != 0xFFFF);
        if (erlaubt)
            out += value[i];
    }
    return out;
}

QString Schreibwert(const QString& value, bool trimmen)
{
    return NurXmlZeichen(trimmen ? Getrimmt(value) : value);
}

// The clock time is written as it stands, without conversion to UTC: 14:30 local time becomes
// "...T14:30:00.000Z" in any time zone.
QString DatumZeit(const QDateTime& lokal)
{
    return lokal.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QLatin1Char('Z');
}

// Turns the text back into Windows-1252 bytes and reads these as UTF-8: "MÃ¼ller" gives C3 BC for
// the middle pair and so "Müller". A correct "Müller" gives a lone FC, which is invalid UTF-8, and
// is returned unchanged.
QString ZweiteDekodierung(const QString& value)
{
    QByteArray bytes;
    bytes.reserve(value.size());
    bool ausserhalbAscii = false;
    for (QChar c : value) {
        const int b = cp1252(c.unicode());
        if (b < 0)
            return value;
        ausserhalbAscii = ausserhalbAscii || b >= 0x80;
        bytes += char(b);
    }
    // Pure ASCII reads the same in both encodings, so there is nothing to decode.
    if (!ausserhalbAscii)
        return value;
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString repariert = utf8.decode(bytes);
    // hasError is meaningful only after decoding. A valid result with letters of another script is
    // also discarded in favour of the input.
    return utf8.hasError() || !lateinischerText(repariert) ? value : repariert;
}

}
