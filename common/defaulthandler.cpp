/*
 * Turns exceptions that escape event handlers into something the user sees, so the event loop goes
 * on. notify catches them and showCurrentException sorts them by type: a database that did not
 * answer gets the notice, everything else the error box. showNoAnswer and noAnswerOver share one
 * pointer to that notice, so a second is not stacked on a visible one.
 */
#include "common/defaulthandler.h"
#include "common/dialogseam.h"
#include "common/mifehler.h"
#include "db/error.h"
#include <QMessageBox>
#include <QPointer>
#include <stdexcept>

namespace {
// QPointer turns null when the widget is destroyed, so a notice deleted elsewhere leaves no
// dangling pointer here.
QPointer<QWidget>& keineAntwortHinweis()
{
    static QPointer<QWidget> hinweis;
    return hinweis;
}
}

KorvatApplication::KorvatApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KorvatApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentException();
        return false;
    }
}

QString KorvatApplication::exceptionText(const QString& message)
{
    // The standard exception box ends a message with a full stop unless its last character sorts
    // at or below '.', as '.' itself, '!' or ')' do.
    QString text = message;
    // '?' (63) sorts above '.' (46), so "Weiter?" becomes "Weiter?."; back() needs a non-empty
    // string.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    return text;
}

void KorvatApplication::showError(const QString& message)
{
    const QString title = QCoreApplication::applicationName();
    const QString text = exceptionText(message);
    if (dialogseam::enabled()) {
        dialogseam::record({QStringLiteral("fehler"), title, text, true, false});
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), title, text);
}

void KorvatApplication::showCurrentException()
{
    QString message;
    try {
        // Rethrows the exception in flight to learn its type; with none being handled this ends
        // the program through std::terminate.
        throw;
    } catch (const db::Error& e) {
        if (e.noAnswer()) {
            // This runs inside notify's catch block, so a failing notice must not throw out of it.
            try {
                showNoAnswer(e.message());
            } catch (...) {
            }
            return;
        }
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unbekannter Fehler");
    }
    // A further exception while the box is up must not end the program either.
    try {
        showError(message);
    } catch (...) {
    }
}

void KorvatApplication::showNoAnswer(const QString& cause, const QString& was)
{
    QPointer<QWidget>& hinweis = keineAntwortHinweis();
    // A later cause is dropped while the notice is visible; a hidden one is replaced.
    if (hinweis && hinweis->isVisible())
        return;
    hinweis = ZeigeHinweis(QApplication::activeWindow(), HinweisArt::Fehler, QString(), noAnswerText(cause, was));
}

QString KorvatApplication::noAnswerText(const QString& cause, const QString& was)
{
    const QString text = QStringLiteral("Die Datenbank antwortet nicht (%1). Bitte wiederholen, sobald sie wieder antwortet").arg(cause);
    return was.isEmpty() ? text : was + QLatin1Char(' ') + text;
}

void KorvatApplication::noAnswerOver()
{
    if (QPointer<QWidget>& hinweis = keineAntwortHinweis())
        hinweis->close();
}
