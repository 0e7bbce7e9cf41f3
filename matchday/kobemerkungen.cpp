#include "matchday/kobemerkungen.h"
#include "common/feldwert.h"
#include "common/mifehler.h"
#include "db/query.h"
#include "matchday/dmkospiel.h"
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTextCursor>
#include <algorithm>

TFormBemerkungen* FormBemerkungen = nullptr;

namespace {

// A memo whose limit works as a field's maximum length: what is typed, pasted or dropped beyond it
// is refused (a paste keeps what fits), and nothing else ever shortens the text. Remarks stored
// longer (possible from the matchday file) are shown whole and stay whole until the scorer deletes
// from them; the cursor stays where it is and the undo history is kept.
class BegrenztesMemo : public QPlainTextEdit {
public:
    BegrenztesMemo(int maxLaenge, QWidget* parent) : QPlainTextEdit(parent), m_max(maxLaenge) {}

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const int eingefuegt = Eingefuegt(e);
        if (!isReadOnly() && eingefuegt > 0 && eingefuegt > Platz()) {
            e->accept();   // taken, so that Enter at the limit does not press the dialog's OK
            QApplication::beep();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }

    void inputMethodEvent(QInputMethodEvent* e) override
    {
        const int platz = std::max(0, Platz());
        if (e->commitString().size() <= platz) {
            QPlainTextEdit::inputMethodEvent(e);
            return;
        }
        QInputMethodEvent teil(e->preeditString(), e->attributes());
        teil.setCommitString(e->commitString().left(platz), e->replacementStart(), e->replacementLength());
        QPlainTextEdit::inputMethodEvent(&teil);
    }

    void insertFromMimeData(const QMimeData* source) override
    {
        QString text = source->text();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const int platz = Platz();
        if (platz <= 0 && !text.isEmpty()) {
            QApplication::beep();
            return;
        }
        QMimeData teil;
        teil.setText(text.left(platz));
        QPlainTextEdit::insertFromMimeData(&teil);
    }

private:
    // Characters a key press puts in place of the selection: Enter one line break, a key that
    // types its text (as the text field takes it), other keys (moving, deleting, Ctrl shortcuts
    // such as undo, Tab to the next field) none.
    static int Eingefuegt(const QKeyEvent* e)
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            return 1;
        const QString text = e->text();
        if (text.isEmpty() || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)
            return 0;
        const QChar z = text.at(0);
        if (z.category() == QChar::Other_Format)
            return int(text.size());
        const Qt::KeyboardModifiers strg = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (strg == Qt::ControlModifier || strg == (Qt::ControlModifier | Qt::ShiftModifier))
            return 0;
        return z.isPrint() || z.category() == QChar::Other_PrivateUse || z.isHighSurrogate() ? int(text.size()) : 0;
    }
    // How many characters may still go in place of the selection (below 0 for a longer stored text).
    int Platz() const
    {
        const QTextCursor c = textCursor();
        const int laenge = document()->characterCount() - 1;
        return m_max - (laenge - (c.selectionEnd() - c.selectionStart()));
    }

    int m_max;
};

}

TFormBemerkungen::TFormBemerkungen(QWidget* owner)
    : TAktivierungsDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormBemerkungen"));
    setWindowTitle(QStringLiteral("Bemerkungen"));
    setFixedSize(700, 520);

    LMemoText = new QLabel(QStringLiteral("Text:"), this);
    LMemoText->setObjectName(QStringLiteral("LMemoText"));
    LMemoText->setGeometry(16, 12, 200, 20);

    MemoBemerkungen = new BegrenztesMemo(MaxLaenge, this);
    MemoBemerkungen->setObjectName(QStringLiteral("MemoBemerkungen"));
    MemoBemerkungen->setGeometry(16, 34, 668, 420);
    MemoBemerkungen->setTabChangesFocus(true);
    LMemoText->setBuddy(MemoBemerkungen);

    BitBtnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setGeometry(446, 472, 113, 30);
    BitBtnOK->setDefault(true);
    connect(BitBtnOK, &QPushButton::clicked, this, &TFormBemerkungen::BitBtnOKClick);

    BitBtnAbbrechen = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Abbrechen"), this);
    BitBtnAbbrechen->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    BitBtnAbbrechen->setGeometry(571, 472, 113, 30);
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

QString TFormBemerkungen::FuerAnzeige(const QString& gespeichert)
{
    QString t = gespeichert;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

QString TFormBemerkungen::FuerDatenbank(const QString& angezeigt)
{
    // The remarks keep the line breaks the matchday files have always carried: CR LF.
    QString t = angezeigt;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

void TFormBemerkungen::FormActivate()
{
    db::Query IBQBemerkungen(DMKorvatSpiel->IBDBKorvat,
        QStringLiteral("select spieltage_id, bemerkungen from spieltage where spieltage_id = :Spieltag"));
    IBQBemerkungen.setParam(QStringLiteral("Spieltag"), Spieltag);
    IBQBemerkungen.open();
    const QString gespeichert = IBQBemerkungen.eof() ? QString() : IBQBemerkungen.text(QStringLiteral("bemerkungen"));
    // Remarks from the matchday file may be longer than the memo lets the scorer type or carry other
    // line breaks; they are shown whole, and untouched they are saved back as they are.
    feldwert::Zeige(MemoBemerkungen, gespeichert, FuerAnzeige(gespeichert));
}

void TFormBemerkungen::BitBtnOKClick()
{
    if (!DatenGeladen(QStringLiteral("Bemerkungen")))
        return;
    db::Query IBUBemerkungen(DMKorvatSpiel->IBDBKorvat,
        QStringLiteral("update spieltage set bemerkungen = :BEMERKUNGEN where spieltage_id = :OLD_SPIELTAGE_ID"));
    const QString text = feldwert::Gespeichert(MemoBemerkungen).value_or(FuerDatenbank(MemoBemerkungen->toPlainText()));
    if (text.isEmpty())
        IBUBemerkungen.setParamNull(QStringLiteral("BEMERKUNGEN"));
    else
        IBUBemerkungen.setParamBlob(QStringLiteral("BEMERKUNGEN"), text.toUtf8());
    IBUBemerkungen.setParam(QStringLiteral("OLD_SPIELTAGE_ID"), Spieltag);
    IBUBemerkungen.exec();
    // Remarks belong to a matchday: without its row (none stored, or deleted meanwhile) they are
    // not stored, and no row holding nothing but remarks is made.
    if (!feldwert::ZeileGeschrieben(this, IBUBemerkungen, QStringLiteral("Bemerkungen"),
                                    QStringLiteral("Es ist kein Spieltag vorhanden, die Bemerkungen können NICHT gespeichert werden!")))
        return;
    done(mrOk);
}
