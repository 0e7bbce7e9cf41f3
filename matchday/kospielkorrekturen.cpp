/*
 * Runs a small modal form for correcting a clock value in minutes and seconds, made of two edits,
 * each paired with a pair of arrows that holds a number and its range. Arrow clicks and the up and
 * down keys change that number and rewrite the edit; typing changes it only while the text fits
 * the range. The caller sets the positions first, then showing the form narrows the minutes to the
 * playing time. OK checks the texts, not the positions, and copies them into the positions, which
 * the caller reads after acceptance.
 */
#include "matchday/kospielkorrekturen.h"
#include "common/mifehler.h"
#include "matchday/kospielenschnittstelle.h"
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

TUpDown::TUpDown(QWidget* parent) : QWidget(parent)
{
    // Without focus of their own, the arrows leave the cursor in the edit, so the arrow keys go on
    // working after a click; auto-repeat keeps stepping while the button is held.
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("Hoch"));
    m_up->setArrowType(Qt::UpArrow);
    m_up->setFocusPolicy(Qt::NoFocus);
    m_up->setAutoRepeat(true);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("Runter"));
    m_down->setArrowType(Qt::DownArrow);
    m_down->setFocusPolicy(Qt::NoFocus);
    m_down->setAutoRepeat(true);
    connect(m_up, &QToolButton::clicked, this, [this] { StepUp(); });
    connect(m_down, &QToolButton::clicked, this, [this] { StepDown(); });
}

// A minimum above the maximum pulls the maximum up with it, and SetMax does the reverse, so the
// range is never inverted; std::clamp in SetPosition depends on that. The position itself is not
// moved here.
void TUpDown::SetMin(int v)
{
    m_min = v;
    m_max = std::max(m_max, m_min);
}

void TUpDown::SetMax(int v)
{
    m_max = v;
    m_min = std::min(m_min, m_max);
}

void TUpDown::SetPosition(int v)
{
    m_position = std::clamp(v, m_min, m_max);
    if (m_edit)
        m_edit->setText(QString::number(m_position));
}

void TUpDown::SetAssociate(QLineEdit* edit)
{
    if (m_edit)
        m_edit->removeEventFilter(this);
    m_edit = edit;
    if (!edit)
        return;
    // Beside the edit, of its height, as the arrows of an edit box sit.
    const QRect g = edit->geometry();
    // right() is the last column inside the edit, hence the + 1: an edit at 228 of width 64 puts
    // the arrows at 292. The lower arrow takes the odd pixel, so 27 splits into 13 and 14.
    setGeometry(g.right() + 1, g.top(), 17, g.height());
    m_up->setGeometry(0, 0, 17, g.height() / 2);
    m_down->setGeometry(0, g.height() / 2, 17, g.height() - g.height() / 2);
    edit->installEventFilter(this);
    // textEdited reports only the user's typing, not setText, so SetPosition can write the edit
    // without coming back into TextEdited.
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& t) { TextEdited(t); });
    edit->setText(QString::number(m_position));
}

void TUpDown::Step(int delta)
{
    // A position left outside a narrowed range steps back into it.
    SetPosition(m_position + delta);
}

// Text that is empty, no number or out of range leaves the last fitting position. With a range of
// 0 to 59, typing 75 stores 7 at the first digit and keeps 7 after the second, while the edit
// shows 75.
void TUpDown::TextEdited(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok && v >= m_min && v <= m_max)
        m_position = v;
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    // The arrow keys in the edit step like the arrows.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            Step(k->key() == Qt::Key_Up ? +1 : -1);
            // The key is used up here and does not reach the edit.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

QLineEdit* zahlenFeld(QWidget* parent, const char* name, int digits, const QRect& geometry)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(geometry);
    // Digits only, and only as many as the field takes when typed; the arrows may write more.
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), e));
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
    e->setPalette(p);
    e->setText(QStringLiteral("1"));
    return e;
}

}

TFormspielkorrekturen::TFormspielkorrekturen(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Formspielkorrekturen"));
    setWindowTitle(QStringLiteral("Formspielkorrekturen"));
    setFixedSize(528, 182);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(15);
    setFont(f);

    // A caption, the edit it names and the arrows beside it.
    auto zeile = [this](QLabel*& l, QLineEdit*& e, TUpDown*& u, const char* art, int oben, int stellen, int max) {
        const QString name = QString::fromLatin1(art);
        l = new QLabel(name + ':', this);
        l->setObjectName('L' + name);
        l->setGeometry(96, oben, 120, 28);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The temporary Latin-1 name lives until the call returns, which is enough because
        // zahlenFeld copies it into a QString.
        e = zahlenFeld(this, ('E' + name).toLatin1().constData(), stellen, QRect(228, oben, 64, 28));
        l->setBuddy(e);
        u = new TUpDown(this);
        u->setObjectName("UpDown" + name);
        u->SetMin(0);
        u->SetMax(max);
        // No edit is attached yet, so this only stores the number; SetAssociate then writes it and
        // needs the geometry the edit already has.
        u->SetPosition(1);
        u->SetAssociate(e);
    };
    // The wide limit of 1000 lets the caller's minutes through SetPosition before the form is
    // shown; FormActivate sets the real one.
    zeile(LMinuten, EMinuten, UpDownMinuten, "Minuten", 32, 1, 1000);
    zeile(LSekunden, ESekunden, UpDownSekunden, "Sekunden", 76, 2, 59);

    BitBtnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setGeometry(112, 132, 96, 32);
    BitBtnOK->setDefault(true);
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });

    BitBtnAbbrechen = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Abbrechen"), this);
    BitBtnAbbrechen->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    BitBtnAbbrechen->setGeometry(216, 132, 96, 32);
    // With autoDefault off, OK stays the default button even when this one has the focus.
    BitBtnAbbrechen->setAutoDefault(false);
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    BitBtnHilfe = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("&Hilfe"), this);
    BitBtnHilfe->setObjectName(QStringLiteral("BitBtnHilfe"));
    BitBtnHilfe->setGeometry(320, 132, 96, 32);
    BitBtnHilfe->setAutoDefault(false);

    setTabOrder(EMinuten, ESekunden);
    setTabOrder(ESekunden, BitBtnOK);
    setTabOrder(BitBtnOK, BitBtnAbbrechen);
    setTabOrder(BitBtnAbbrechen, BitBtnHilfe);
}

void TFormspielkorrekturen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Only the range narrows; a larger position stays as shown. With a playing time of 7, a position
// of 9 remains until a step, up or down, clamps it to 7.
void TFormspielkorrekturen::FormActivate()
{
    UpDownMinuten->SetMax(spielzeit::Spielzeit());
    update();
}

void TFormspielkorrekturen::BitBtnOKClick()
{
    const int P = spielzeit::Spielzeit();
    // The texts are read because a position may lag behind what was typed.
    const QString minuten = EMinuten->text().trimmed();
    const QString sekunden = ESekunden->text().trimmed();
    bool mOk = false, sOk = false;
    const int M = minuten.toInt(&mOk);
    const int S = sekunden.toInt(&sOk);

    QString fehler;
    if (minuten.isEmpty())
        fehler = QStringLiteral("Minuten sind NICHT korrekt!!!");
    else if (sekunden.isEmpty())
        fehler = QStringLiteral("Sekunden sind NICHT korrekt!!!");
    // Pasted text that is no number, and seconds past a full minute, are no clock value.
    else if (!mOk || M < 0)
        fehler = QStringLiteral("Minuten sind NICHT korrekt!!!");
    else if (!sOk || S < 0 || S > 59)
        fehler = QStringLiteral("Sekunden sind NICHT korrekt!!!");
    else if (!(M < P || (M == P && S == 0)))
        fehler = QStringLiteral("Spielzeit überschreitet das Maximum!!!");

    // With a playing time of 7, both 6:59 and 7:00 get here, but 7:01 does not. After a message
    // the form stays open with the input unchanged.
    if (fehler.isEmpty()) {
        // What the caller takes over are the arrow positions; accepted text lies in their range.
        UpDownMinuten->SetPosition(M);
        UpDownSekunden->SetPosition(S);
        done(QDialog::Accepted);
        return;
    }
    ZeigeMeldung(this, QStringLiteral("Spielzeit Meldung"), fehler);
}
