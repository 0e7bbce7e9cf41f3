#pragma once
#include "common/hilfen.h"
#include "platform/xml.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <initializer_list>

// The rules of the competition file that the import and the export share: how a value is read
// from an element, how a list is walked, and the forms in which values are written.
namespace wettbewerbxml {

inline const QString kRoot = QStringLiteral("KorvatWettbewerb");
inline const QString kSchemaDatei = QStringLiteral("korvatwettbewerb.xsd");
inline const QString kXsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Reading.
// The text of the first child element `name` of `parent`; "" when there is none or when its text
// is only XML whitespace (the reader drops whitespace-only text). Otherwise the text as parsed.
QString Wert(xmlNodePtr parent, const QString& name);
// The text of the first child `path[0]`, then its first child `path[1]`, and so on.
QString Wert(xmlNodePtr parent, std::initializer_list<QString> path);
// Every element child of the first child `listName` of `parent`, in document order, whatever
// its name (comments and processing instructions are no items); none when the list is missing.
QList<xmlNodePtr> Liste(xmlNodePtr parent, const QString& listName);
// The root is ours: named KorvatWettbewerb without a prefix.
bool IstWettbewerbsdatei(const platform::xml::Document& doc);
// The document declares entities or names an external DTD. Competition files need neither, and
// such declarations are how a file from outside tries to expand itself or pull in other files.
bool HatEntitaeten(const platform::xml::Document& doc);

// Writing.
// The characters XML 1.0 does not allow dropped (control characters other than tab, line feed
// and carriage return, unpaired surrogates, U+FFFE and U+FFFF).
QString NurXmlZeichen(const QString& value);
// The value as written: trimmed unless it is one of the values written exactly as held, always
// without characters XML cannot carry.
QString Schreibwert(const QString& value, bool trimmen = true);
// "yyyy-mm-ddThh:mm:ss.zzzZ" of the local time, not converted to UTC.
QString DatumZeit(const QDateTime& lokal);

// The repair of a value whose UTF-8 bytes were read as Windows-1252 characters: when the text has
// characters outside ASCII, all of them exist in Windows-1252, their Windows-1252 bytes form valid
// UTF-8, and that UTF-8 reading is text of the Latin scripts (letters, digits, blanks, common
// punctuation), the repaired text; any other text unchanged. Correct text whose bytes happen to
// be valid UTF-8 ("Weiß·Blau" would read as "Wei߷Blau") is so kept as read.
QString ZweiteDekodierung(const QString& value);

}
