#include "common/mifehler.h"
#include "common/defaulthandler.h"
#include "common/dialogseam.h"
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QStyle>

namespace {
QFont pixelFont(int pixels, bool bold)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QPixmap boxIcon(const QWidget* box, int standardPixmap)
{
    const QSize size(48, 48);
    QPixmap p = box->style()->standardIcon(QStyle::StandardPixmap(standardPixmap)).pixmap(size);
    if (p.deviceIndependentSize().toSize() != size)
        p = p.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return p;
}
}

namespace boxface {

Parts build(QDialog* box, const QString& caption, QSize clientSize, const QString& labelName, QSize labelSize,
            int standardPixmap)
{
    box->setWindowTitle(caption);
    box->setFixedSize(clientSize);
    box->setFont(pixelFont(13, false));

    Parts parts;
    parts.panel = new QFrame(box);
    parts.panel->setObjectName(QStringLiteral("Panel1"));
    parts.panel->setGeometry(24, 16, 649, 163);
    parts.panel->setFrameShape(QFrame::Panel);
    parts.panel->setFrameShadow(QFrame::Sunken);

    parts.image = new QLabel(parts.panel);
    parts.image->setObjectName(QStringLiteral("Image1"));
    parts.image->setGeometry(24, 56, 49, 49);
    parts.image->setPixmap(boxIcon(box, standardPixmap));

    parts.label = new QLabel(parts.panel);
    parts.label->setObjectName(labelName);
    parts.label->setGeometry(QRect(QPoint(72, 67), labelSize));
    parts.label->setTextFormat(Qt::PlainText);
    parts.label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    parts.label->setWordWrap(true);
    parts.label->setFont(pixelFont(15, true));
    parts.label->setText(TFormFehler::defaultText());
    return parts;
}

int measuredWidth(const QLabel* label)
{
    return QFontMetrics(QFont(QStringLiteral("Segoe UI"), 11), label).horizontalAdvance(label->text());
}

}

QString TFormFehler::defaultCaption() { return QStringLiteral("Fehler-Meldung"); }

QString TFormFehler::defaultText()
{
    return QStringLiteral("Diese Funktion ist mit diesen Daten   N I C H T   erlaubt");
}

TFormFehler::TFormFehler(QWidget* owner, bool tavluxBuild)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_tavlux(tavluxBuild)
{
    setObjectName(QStringLiteral("FormFehler"));
    const boxface::Parts face = boxface::build(this, defaultCaption(), QSize(698, 234), QStringLiteral("LFehler"),
                                               QSize(569, m_tavlux ? 20 : 52), QStyle::SP_MessageBoxWarning);
    Panel1 = face.panel;
    Image1 = face.image;
    LFehler = face.label;

    BitBtnAbbrechen = new QPushButton(this);
    BitBtnAbbrechen->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    BitBtnAbbrechen->setGeometry(290, 192, 120, 27);
    connect(BitBtnAbbrechen, &QPushButton::clicked, this,
            [this] { done(m_kind == bkOK ? mrOk : mrCancel); });

    setRed(false);
    setButtonKind(bkCancel);
}

void TFormFehler::setButtonKind(ButtonKind kind)
{
    m_kind = kind;
    if (kind == bkOK) {
        BitBtnAbbrechen->setText(QStringLiteral("OK"));
        BitBtnAbbrechen->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        BitBtnAbbrechen->setDefault(true);
    } else {
        BitBtnAbbrechen->setText(QStringLiteral("Abbrechen"));
        BitBtnAbbrechen->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
        BitBtnAbbrechen->setDefault(false);
    }
}

void TFormFehler::setRed(bool red)
{
    m_red = red;
    QPalette p = LFehler->palette();
    p.setColor(QPalette::WindowText, red ? Qt::red : Qt::black);
    LFehler->setPalette(p);
}

int TFormFehler::labelTopForWidth(int width) { return width > 548 ? 60 : 67; }

int TFormFehler::measuredTextWidth() const { return boxface::measuredWidth(LFehler); }

void TFormFehler::activate()
{
    if (!m_tavlux)
        LFehler->move(LFehler->x(), labelTopForWidth(measuredTextWidth()));
    update();
    BitBtnAbbrechen->setFocus(Qt::OtherFocusReason);
}

void TFormFehler::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        activate();
    }
}

void TFormFehler::keyPressEvent(QKeyEvent* event)
{
    // Esc belongs to the cancel button; the OK button is no cancel button, so Esc does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_kind == bkOK) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormFehler::reject() { done(mrCancel); }

int TFormFehler::exec()
{
    if (dialogseam::enabled()) {
        dialogseam::record({QStringLiteral("meldung"), windowTitle(), LFehler->text(), m_kind == bkOK, m_red});
        return m_kind == bkOK ? mrOk : mrCancel;
    }
    return QDialog::exec();
}

namespace {

// The message box over owner with caption and text; an empty one keeps the box's default.
TFormFehler* Meldungsbox(QWidget* owner, const QString& caption, const QString& text, bool tavluxBuild = false)
{
    auto* box = new TFormFehler(owner, tavluxBuild);
    if (!caption.isEmpty())
        box->setWindowTitle(caption);
    if (!text.isEmpty())
        box->LFehler->setText(text);
    return box;
}

}

void ZeigeMeldung(QWidget* owner, const QString& caption, const QString& text, bool okButton, bool red)
{
    // On the heap and released afterwards: the owner may go away while the box is up.
    QPointer<TFormFehler> box = Meldungsbox(owner ? owner : QApplication::activeWindow(), caption, text);
    if (okButton)
        box->setButtonKind(TFormFehler::bkOK);
    if (red)
        box->setRed(true);
    box->exec();
    if (box)
        box->deleteLater();
}

void ZeigeInfo(QWidget* owner, const QString& text)
{
    if (dialogseam::enabled()) {
        dialogseam::record({QStringLiteral("info"), QGuiApplication::applicationDisplayName(), text, true, false});
        return;
    }
    QMessageBox::information(owner, QGuiApplication::applicationDisplayName(), text);
}

// Notices beside a window that keeps the keyboard ------------------------------------------

namespace {

const char* const kTastatur = "korvatBehaeltTastatur";     // QRect: the part to keep clear
const char* const kHinweis = "korvatHinweis";              // marks a notice shown beside its window
const char* const kMittig = "korvatHinweisMittig";         // notices centred on it (NimmtKeineTastatur)

QRect Ueberdeckt(const QRect& a, const QRect& b)
{
    const QRect i = a.intersected(b);
    return i.isValid() ? i : QRect();
}

qint64 Flaeche(const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); }

// The visible window that keeps the keyboard: owner's own window first, else any.
QWidget* Tastaturfenster(QWidget* owner)
{
    auto haelt = [](QWidget* w) { return w && w->isVisible() && w->property(kTastatur).isValid(); };
    if (owner && haelt(owner->window()))
        return owner->window();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (haelt(w))
            return w;
    return nullptr;
}

// Where a notice of `groesse` (with its frame) goes: of a few places beside, above, below and on
// the window, each moved onto the screen, the one that covers least of the part to keep clear,
// then least of the notices already up. With room on the screen nothing of it is covered.
QPoint Lage(QWidget* fenster, QSize groesse, const QList<QRect>& andere)
{
    const QRect f = fenster->frameGeometry();
    const QScreen* screen = fenster->screen();
    const QRect schirm = screen ? screen->availableGeometry() : f;
    const int w = groesse.width(), h = groesse.height();
    auto aufDenSchirm = [&](QPoint p) {
        p.setX(qBound(schirm.left(), p.x(), qMax(schirm.left(), schirm.right() - w + 1)));
        p.setY(qBound(schirm.top(), p.y(), qMax(schirm.top(), schirm.bottom() - h + 1)));
        return p;
    };
    if (fenster->property(kMittig).toBool())
        return aufDenSchirm(f.center() - QPoint(w / 2, h / 2));
    const QRect frei(fenster->mapToGlobal(fenster->property(kTastatur).toRect().topLeft()),
                     fenster->property(kTastatur).toRect().size());
    const int mitte = f.center().x() - w / 2;
    const QList<QPoint> orte{{mitte, f.bottom() + 1},        {mitte, f.top() - h},
                             {f.right() + 1, f.bottom() - h + 1}, {f.left() - w, f.bottom() - h + 1},
                             {f.right() + 1, f.top()},            {f.left() - w, f.top()},
                             {mitte, f.bottom() - h + 1}};
    QPoint beste;
    qint64 besteWertung = -1;
    for (QPoint p : orte) {
        p = aufDenSchirm(p);
        const QRect r(p, groesse);
        qint64 wertung = Flaeche(Ueberdeckt(r, frei)) * 16;
        for (const QRect& a : andere)
            wertung += Flaeche(Ueberdeckt(r, a));
        if (besteWertung < 0 || wertung < besteWertung) {
            besteWertung = wertung;
            beste = p;
        }
    }
    return beste;
}

// Closes the notices of its window when the window is hidden, and hands the activation back to
// the window that had it (the window itself or a dialog over it) when a platform gives it to a
// notice all the same, as the offscreen platform does with every window it shows.
class Hinweiswache : public QObject {
public:
    explicit Hinweiswache(QWidget* fenster) : QObject(fenster), m_fenster(fenster)
    {
        setObjectName(QStringLiteral("Hinweiswache"));
        fenster->installEventFilter(this);
    }

    void Bewache(QWidget* hinweis)
    {
        // A program that had no window with the keyboard takes none back from the notice.
        QWidget* aktiv = QApplication::activeWindow();
        if (!aktiv && !m_fenster->property(kMittig).toBool())
            aktiv = m_fenster;
        hinweis->setProperty(kVorher, QVariant::fromValue(QPointer<QWidget>(aktiv)));
        hinweis->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Hidden by the program (closed), not by the window system (minimised).
        if (o == m_fenster && e->type() == QEvent::Hide && !e->spontaneous()) {
            for (QWidget* h : m_fenster->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (h->property(kHinweis).toBool())
                    h->close();
        } else if (o != m_fenster && e->type() == QEvent::WindowActivate && m_fenster->isVisible()) {
            const QPointer<QWidget> vorher = o->property(kVorher).value<QPointer<QWidget>>();
            if (vorher && vorher->isVisible())
                vorher->activateWindow();
            else if (!m_fenster->property(kMittig).toBool())
                m_fenster->activateWindow();
        }
        return QObject::eventFilter(o, e);
    }

private:
    static constexpr const char* kVorher = "korvatHinweisVorher";   // the window active before it
    QWidget* m_fenster;
};

QDialog* BaueHinweis(QWidget* fenster, HinweisArt art, const QString& caption, const QString& text)
{
    if (art == HinweisArt::Meldung || art == HinweisArt::MeldungTavlux)
        return Meldungsbox(fenster, caption, text, art == HinweisArt::MeldungTavlux);
    // Titled and worded as ZeigeInfo and the standard error box title and word them.
    if (art == HinweisArt::Info)
        return new QMessageBox(QMessageBox::Information, QGuiApplication::applicationDisplayName(), text,
                               QMessageBox::Ok, fenster);
    return new QMessageBox(QMessageBox::Critical, QCoreApplication::applicationName(),
                           KorvatApplication::exceptionText(text), QMessageBox::Ok, fenster);
}

void ZeigeModal(QWidget* owner, HinweisArt art, const QString& caption, const QString& text)
{
    switch (art) {
    case HinweisArt::Meldung:
        ZeigeMeldung(owner, caption, text);
        break;
    case HinweisArt::MeldungTavlux: {
        QPointer<TFormFehler> box = Meldungsbox(owner ? owner : QApplication::activeWindow(), caption, text, true);
        box->exec();
        delete box.data();
        break;
    }
    case HinweisArt::Info:
        ZeigeInfo(owner, text);
        break;
    case HinweisArt::Fehler:
        KorvatApplication::showError(text);
        break;
    }
}

// Shows the built box beside or on its window as a notice: neither modal nor activated nor able
// to take the focus, released once closed.
QWidget* Zeigen(QWidget* fenster, QDialog* box)
{
    box->setProperty(kHinweis, true);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    fenster->findChild<Hinweiswache*>(QStringLiteral("Hinweiswache"), Qt::FindDirectChildrenOnly)->Bewache(box);

    QList<QRect> andere;
    for (QWidget* h : fenster->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (h != box && h->isVisible() && h->property(kHinweis).toBool())
            andere << h->frameGeometry();
    // The frame the window manager gives the notice is not known before it is shown; the
    // window's own frame is the best guess.
    const QSize rahmen = fenster->frameGeometry().size() - fenster->size();
    box->adjustSize();
    const QSize geschaetzt = box->size();
    // On the window's own screen: where each monitor is an X screen of its own, a box made on
    // the first and moved to the second's coordinates is never drawn there.
    box->setScreen(fenster->screen());
    box->move(Lage(fenster, geschaetzt + rahmen, andere));
    box->show();
    // The plain message sizes itself for its text only once it is shown.
    if (box->size() != geschaetzt)
        box->move(Lage(fenster, box->size() + rahmen, andere));
    return box;
}

}

void BehaeltTastatur(QWidget* fenster, const QRect& freihalten)
{
    fenster->setProperty(kTastatur, freihalten);
    if (!fenster->findChild<Hinweiswache*>(QStringLiteral("Hinweiswache"), Qt::FindDirectChildrenOnly))
        new Hinweiswache(fenster);
}

void NimmtKeineTastatur(QWidget* fenster)
{
    fenster->setProperty(kMittig, true);
    BehaeltTastatur(fenster, QRect());
}

QWidget* ZeigeHinweis(QWidget* owner, HinweisArt art, const QString& caption, const QString& text)
{
    QWidget* fenster = dialogseam::enabled() ? nullptr : Tastaturfenster(owner);
    if (!fenster) {
        ZeigeModal(owner, art, caption, text);
        return nullptr;
    }
    return Zeigen(fenster, BaueHinweis(fenster, art, caption, text));
}

QWidget* ZeigeAlsHinweis(QWidget* owner, QDialog* box)
{
    QWidget* fenster = dialogseam::enabled() ? nullptr : Tastaturfenster(owner);
    if (!fenster) {
        QPointer<QDialog> modal = box;
        modal->exec();
        delete modal.data();
        return nullptr;
    }
    box->setParent(fenster, box->windowFlags());
    return Zeigen(fenster, box);
}
