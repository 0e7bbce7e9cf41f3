#include "display/aktivierung.h"
#include "platform/fensterfokus.h"
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>
#include <utility>

TFensterAktivierung::TFensterAktivierung(QWidget* fenster, std::function<void()> aktivieren,
                                         std::function<void()> deaktivieren)
    : QObject(fenster), m_fenster(fenster), m_onAktivieren(std::move(aktivieren)),
      m_onDeaktivieren(std::move(deaktivieren))
{
    qApp->installEventFilter(this);
    platform::FensterfokusVerfolgen();
}

TFensterAktivierung::~TFensterAktivierung()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TFensterAktivierung::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow())
        return false;
    if (type == QEvent::Show)
        gezeigt(w);
    else
        verborgen(w);
    return false;
}

void TFensterAktivierung::gezeigt(QWidget* w)
{
    if (w == m_fenster) {
        m_darueber.clear();
        if (!m_aktiv)
            aktivieren();
        return;
    }
    const Qt::WindowType art = w->windowType();
    if (art == Qt::Popup || art == Qt::ToolTip || art == Qt::SplashScreen || art == Qt::Desktop)
        return;
    if (!m_fenster->isVisible() || m_darueber.contains(w))
        return;
    m_darueber.append(w);
    if (m_inAktivierung)
        m_vonAktivierung.append(w);
    if (m_aktiv)
        deaktivieren();
}

void TFensterAktivierung::verborgen(QWidget* w)
{
    if (w == m_fenster) {
        m_darueber.clear();
        if (m_aktiv)
            deaktivieren();
        return;
    }
    m_vonAktivierung.removeAll(w);
    if (!m_darueber.removeAll(w))
        return;
    // Whether the keyboard was in the program: a box the hall clicked hands it back to the
    // window; one that never had it leaves it with whatever program has it.
    if (w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle())
        m_tastaturZurueck = true;
    if (!m_pruefungAnstehend) {
        // After the closing window has finished closing (its modal loop may still be unwinding).
        m_pruefungAnstehend = true;
        QMetaObject::invokeMethod(this, [this] { pruefen(); }, Qt::QueuedConnection);
    }
}

void TFensterAktivierung::pruefen()
{
    m_pruefungAnstehend = false;
    m_darueber.removeIf([](const QPointer<QWidget>& p) { return !p || !p->isVisible(); });
    if (m_aktiv || !m_darueber.isEmpty() || !m_fenster->isVisible())
        return;
    // The keyboard goes back where it was before the closed window took it. A window that takes
    // the keyboard had it (the hall works in it): where the window system hands it back by itself
    // this changes nothing; where it does not, the window takes it. A window that never takes it
    // (the launcher under the scoreboard) never gets it: the window manager is asked to give it
    // back to the other program's window that had it, whatever it chose meanwhile.
    if (std::exchange(m_tastaturZurueck, false)) {
        if (!m_fenster->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
            QWindow* fokus = QGuiApplication::focusWindow();
            if (!fokus || !fokus->isVisible())
                m_fenster->activateWindow();
        } else {
            platform::TastaturZurueckgeben();
        }
    }
    aktivieren();
}

void TFensterAktivierung::aktivieren()
{
    m_aktiv = true;
    if (!m_onAktivieren)
        return;
    // A box the steps open runs its own loop inside this call.
    const bool zuvor = std::exchange(m_inAktivierung, true);
    try {
        m_onAktivieren();
    } catch (...) {
        m_inAktivierung = zuvor;
        throw;
    }
    m_inAktivierung = zuvor;
}

QList<QWidget*> TFensterAktivierung::vonAktivierungGeoeffnet() const
{
    QList<QWidget*> offen;
    for (const QPointer<QWidget>& w : m_vonAktivierung)
        if (w && w->isVisible())
            offen.append(w.data());
    return offen;
}

void TFensterAktivierung::deaktivieren()
{
    m_aktiv = false;
    if (m_onDeaktivieren)
        m_onDeaktivieren();
}
