#pragma once
#include "common/hilfen.h"
#include <QApplication>
#include <QList>
#include <QPair>
#include <QString>
#include <exception>
#include <functional>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TDMKorvatSpiel;

// What the exchange units share: the data module they work on, the busy cursor of their long
// operations, and the report of an error that ends an operation.
namespace austausch {

// The data module given, else the program's one (DMKorvatSpiel); std::logic_error without one.
TDMKorvatSpiel& DatenModul(TDMKorvatSpiel* dm = nullptr);

// Files and blobs are copied in blocks of this size.
constexpr qint64 kBlockGroesse = 1048576;

// The caption of the program's own messages in the exchange dialogs.
inline const QString kKorvatSpielCaption = QStringLiteral("KorvatSpiel   ---   Meldung");

// Reports the exception being handled (call inside a catch block) in a message box over owner:
// "Fehler <schritt>:" (schritt e.g. "beim Export der Ergebnisse"), then the message of the error. The operation ends, the program
// and the dialog go on.
void MeldeFehler(QWidget* owner, const QString& schritt);

// Ends the program at once: asks the application to quit, which also ends every modal loop.
// Tests replace the ending (setzeProgrammEnde) so that their event loops keep running.
void BeendeProgramm();
void setzeProgrammEnde(std::function<void()> ende);   // empty: the application's quit again

// The name of the XML file in the program folder.
QString ProgrammDatei(const QString& name);


// The make-up of the two dialogs: labelled teal input fields without tab stop, one above the
// other, and below them the default button and the cancel button, which closes the dialog.
QLabel* Beschriftung(QWidget* parent, const QString& name, const QString& text);
QLineEdit* Eingabefeld(QWidget* parent, const QString& name, int maxLength, QLabel* beschriftung);
QPushButton* Knopf(QWidget* parent, const QString& name, const QString& text);
void Anordnen(QDialog* dialog, const QList<QPair<QLabel*, QLineEdit*>>& felder, QPushButton* ok, QPushButton* abbrechen);

}

