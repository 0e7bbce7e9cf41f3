#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace db {
class Query;
}

// Fields of a dialog that show stored values. A dialog saves what the user changed and gives back
// what the user did not touch exactly as it was stored: a field's maximum length limits what is
// typed, not what is saved, and a stored value the field shows only in part (cut to the maximum
// length, line breaks shown otherwise) or a lookup list does not offer is kept.
//
//   feldwert::Zeige(EName, gespeichert);                                          // loading
//   const QString name = feldwert::Gespeichert(EName).value_or(EName->text().trimmed());   // saving
namespace feldwert {

// Shows the stored value (the field cuts it to its maximum length) and remembers both.
void Zeige(QLineEdit* feld, const QString& gespeichert);
// The memo shows the stored value in the form `angezeigt`.
void Zeige(QPlainTextEdit* feld, const QString& gespeichert, const QString& angezeigt);

// The stored value while the field still shows what it was loaded with and the user has not
// edited it; nothing once the text was typed or set otherwise (or the field was never loaded).
std::optional<QString> Gespeichert(const QLineEdit* feld);
std::optional<QString> Gespeichert(const QPlainTextEdit* feld);

// Fills a lookup list with entries (shown text, key) and chooses the stored key. A stored key
// that the entries do not offer gets an entry of its own, named by textFuer(key), so that it is
// shown and saved back as it is; an empty key chooses nothing.
struct Eintrag {
    QString text;
    QString schluessel;
};
void ZeigeAuswahl(QComboBox* box, const QList<Eintrag>& eintraege, const QString& gespeichert,
                  const std::function<QString(const QString&)>& textFuer);
// The key of the chosen entry; "" when none is chosen (never loaded with one, or cleared).
QString Schluessel(const QComboBox* box);

// A lookup list whose stored choice holds more than its key (a game's side: name, team id and
// display name). The entry of the stored key is chosen; a stored key the entries do not offer, an
// empty one too, gets an entry of its own named gespeichert.text. ZeigtGespeichert tells whether
// the list still shows that entry: until the user chooses another, the caller saves the stored
// values back as they are.
void ZeigeAuswahl(QComboBox* box, const QList<Eintrag>& eintraege, const Eintrag& gespeichert);
bool ZeigtGespeichert(const QComboBox* box);

// For a save handler, after the write of the row its dialog edits: whether a row was changed. A row
// deleted meanwhile is changed by none; then nothing is stored, which is said in a message box over
// dialog ("<thema>   ---   Meldung", text, and the box's button and colour), and the caller keeps
// the dialog open with the input.
bool ZeileGeschrieben(QWidget* dialog, const db::Query& schreiben, const QString& thema, const QString& text,
                      bool okButton = false, bool red = false);

}
