/*
 * Shared helpers for the exchange dialogs: picking the data module, turning a caught exception
 * into a message box, ending the program through a replaceable hook, and building dialogs. A
 * dialog creates its labels first, since each input field is tied to an existing label, and then
 * hands the finished fields and buttons over for layout.
 */
#include "exchange/austausch.h"
#include "common/installation.h"
#include "common/mifehler.h"
#include "common/versionen.h"
#include "db/error.h"
#include "exchange/wettbewerbxml.h"
#include "matchday/dmkospiel.h"
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

namespace austausch {

TDMKorvatSpiel& DatenModul(TDMKorvatSpiel* dm)
{
    // An explicitly passed module wins over the global one; the exception comes only when both are
    // null.
    TDMKorvatSpiel* m = dm ? dm : DMKorvatSpiel;
    if (!m)
        throw std::logic_error("the exchange needs the data module");
    return *m;
}

// Call only from within a catch block: the bare throw rethrows the exception being handled, and
// without one the program terminates.
void MeldeFehler(QWidget* owner, const QString& schritt)
{
    QString meldung;
    try {
        throw;
    } catch (const db::Error& e) {
        meldung = e.message();
    } catch (const VersionError& e) {
        meldung = e.message();
    } catch (const ConvertError& e) {
        meldung = e.message();
    } catch (const std::exception& e) {
        meldung = QString::fromUtf8(e.what());
    } catch (...) {
        meldung = QStringLiteral("Unbekannter Fehler");
    }
    // Both values go into one arg call, so a "%1" inside the message text is not taken for a
    // placeholder.
    ZeigeMeldung(owner, kKorvatSpielCaption, QStringLiteral("Fehler %1:\n%2").arg(schritt, meldung.trimmed()));
}

namespace {
std::function<void()>& programmEnde()
{
    static std::function<void()> ende;
    return ende;
}
}

void BeendeProgramm()
{
    // A set hook replaces the exit. Otherwise exit(0) merely tells the event loop to stop and
    // returns, so the caller's next statements still run.
    if (programmEnde())
        programmEnde()();
    else
        QCoreApplication::exit(0);
}

// An empty function brings back the plain exit.
void setzeProgrammEnde(std::function<void()> ende) { programmEnde() = std::move(ende); }

QString ProgrammDatei(const QString& name) { return Installation::current().programFolder + name; }


QLabel* Beschriftung(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QLineEdit* Eingabefeld(QWidget* parent, const QString& name, int maxLength, QLabel* beschriftung)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    e->setFocusPolicy(Qt::ClickFocus);   // no tab stop
    e->setMinimumWidth(300);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, QColor(0x00, 0x80, 0x80));
    p.setColor(QPalette::Text, Qt::white);
    e->setPalette(p);
    beschriftung->setBuddy(e);
    return e;
}

QPushButton* Knopf(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Otherwise a focused button would become the default and take Enter from the OK button.
    b->setAutoDefault(false);
    return b;
}

void Anordnen(QDialog* dialog, const QList<QPair<QLabel*, QLineEdit*>>& felder, QPushButton* ok, QPushButton* abbrechen)
{
    auto* grid = new QGridLayout(dialog);
    int zeile = 0;
    for (const auto& [beschriftung, feld] : felder) {
        grid->addWidget(beschriftung, zeile, 0);
        // The increment comes after the label and field share a row: two fields fill rows 0 and 1,
        // leaving zeile at 2 for the buttons.
        grid->addWidget(feld, zeile++, 1);
    }
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(ok);
    knoepfe->addWidget(abbrechen);
    grid->addLayout(knoepfe, zeile, 0, 1, 2);
    ok->setDefault(true);
    // Only cancelling is connected here; the click on ok is the caller's to handle.
    QObject::connect(abbrechen, &QPushButton::clicked, dialog, &QDialog::reject);
}

}
