#include "common/feldwert.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>

namespace feldwert {

namespace {

// Kept on the field itself, so that every dialog uses the same two calls and nothing else.
constexpr const char* kGespeichert = "feldwert_gespeichert";
constexpr const char* kAngezeigt = "feldwert_angezeigt";

void merke(QWidget* feld, const QString& gespeichert, const QString& angezeigt)
{
    feld->setProperty(kGespeichert, gespeichert);
    feld->setProperty(kAngezeigt, angezeigt);
}

std::optional<QString> unveraendert(const QWidget* feld, const QString& text, bool bearbeitet)
{
    const QVariant gespeichert = feld->property(kGespeichert);
    if (!gespeichert.isValid() || bearbeitet || text != feld->property(kAngezeigt).toString())
        return std::nullopt;
    return gespeichert.toString();
}

}

void Zeige(QLineEdit* feld, const QString& gespeichert)
{
    feld->setText(gespeichert);
    feld->setModified(false);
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
    box->clear();
    for (const Eintrag& e : eintraege)
        box->addItem(e.text, e.schluessel);
    if (gespeichert.isEmpty()) {
        box->setCurrentIndex(-1);
        return;
    }
    int i = box->findData(gespeichert);
    if (i < 0) {
        box->addItem(textFuer ? textFuer(gespeichert) : gespeichert, gespeichert);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

QString Schluessel(const QComboBox* box) { return box->currentIndex() < 0 ? QString() : box->currentData().toString(); }

}
