/*
 * Remembers on each widget, as dynamic properties, what was stored and what the field showed after
 * loading, so that a save handler can tell an untouched field from an edited one. Zeige() or
 * ZeigeAuswahl() has to run before Gespeichert() or ZeigtGespeichert() can report a stored state.
 * Both list variants share waehleGespeichert(), and ZeileGeschrieben() checks the outcome after
 * the write.
 */
#include "common/feldwert.h"
#include "common/mifehler.h"
#include "db/query.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>

namespace feldwert {

namespace {

// Kept on the field itself, so that every dialog uses the same two calls and nothing else.
constexpr const char* kGespeichert = "feldwert_gespeichert";
constexpr const char* kAngezeigt = "feldwert_angezeigt";
constexpr const char* kGespeicherteAuswahl = "feldwert_gespeicherte_auswahl";

void merke(QWidget* feld, const QString& gespeichert, const QString& angezeigt)
{
    feld->setProperty(kGespeichert, gespeichert);
    feld->setProperty(kAngezeigt, angezeigt);
}

std::optional<QString> unveraendert(const QWidget* feld, const QString& text, bool bearbeitet)
{
    const QVariant gespeichert = feld->property(kGespeichert);
    // Both tests are needed: the modified flag catches typing, the comparison catches a text set
    // by code.
    if (!gespeichert.isValid() || bearbeitet || text != feld->property(kAngezeigt).toString())
        return std::nullopt;
    return gespeichert.toString();
}

// Fills the list and chooses the entry of the stored key, which is added (named by text()) when
// the entries do not offer it; its index.
int waehleGespeichert(QComboBox* box, const QList<Eintrag>& eintraege, const QString& gespeichert, bool leerEigenerEintrag,
                      const std::function<QString()>& text)
{
    box->clear();
    for (const Eintrag& e : eintraege)
        box->addItem(e.text, e.schluessel);
    // An empty key is not searched for, so it never picks an offered entry whose key happens to be
    // empty.
    int i = gespeichert.isEmpty() ? -1 : box->findData(gespeichert);
    if (i < 0 && (leerEigenerEintrag || !gespeichert.isEmpty())) {
        box->addItem(text(), gespeichert);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
    return i;
}

}

void Zeige(QLineEdit* feld, const QString& gespeichert)
{
    feld->setText(gespeichert);
    feld->setModified(false);
    // The text is read back because the field may have cut it: with a maximum length of 3, "Anna"
    // is remembered as stored and "Ann" as shown, and Gespeichert() still returns "Anna".
    merke(feld, gespeichert, feld->text());
}

void Zeige(QPlainTextEdit* feld, const QString& gespeichert, const QString& angezeigt)
{
    feld->setPlainText(angezeigt);
    feld->document()->setModified(false);
    merke(feld, gespeichert, feld->toPlainText());
}

std::optional<QString> Gespeichert(const QLineEdit* feld) { return unveraendert(feld, feld->text(), feld->isModified()); }

std::optional<QString> Gespeichert(const QPlainTextEdit* feld)
{
    return unveraendert(feld, feld->toPlainText(), feld->document()->isModified());
}

void ZeigeAuswahl(QComboBox* box, const QList<Eintrag>& eintraege, const QString& gespeichert,
                  const std::function<QString(const QString&)>& textFuer)
{
    waehleGespeichert(box, eintraege, gespeichert, false,
                      [&] { return textFuer ? textFuer(gespeichert) : gespeichert; });
    // An invalid QVariant removes the property, so a box filled earlier by the other overload does
    // not keep an outdated index.
    box->setProperty(kGespeicherteAuswahl, QVariant());
}

void ZeigeAuswahl(QComboBox* box, const QList<Eintrag>& eintraege, const Eintrag& gespeichert)
{
    const int i = waehleGespeichert(box, eintraege, gespeichert.schluessel, true, [&] { return gespeichert.text; });
    box->setProperty(kGespeicherteAuswahl, i);
}

bool ZeigtGespeichert(const QComboBox* box)
{
    const QVariant i = box->property(kGespeicherteAuswahl);
    // Only the index counts: choosing another entry and then returning to the first is again the
    // stored choice.
    return i.isValid() && i.toInt() == box->currentIndex();
}

bool ZeileGeschrieben(QWidget* dialog, const db::Query& schreiben, const QString& thema, const QString& text, bool okButton,
                      bool red)
{
    if (schreiben.rowsAffected() > 0)
        return true;
    ZeigeMeldung(dialog, thema + QStringLiteral("   ---   Meldung"), text, okButton, red);
    return false;
}

QString Schluessel(const QComboBox* box) { return box->currentIndex() < 0 ? QString() : box->currentData().toString(); }

}
