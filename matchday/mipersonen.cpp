/*
 * Takes a name and first name and enters that person as a referee of the competition in Wettbew.
 * The OK handler checks the input, then finds or creates the person, links the person to the
 * competition and commits, all in one transaction, before closing with mrOk. Cancelling closes the
 * dialog without touching the database. Wettbew must be set before OK is pressed, since both the
 * duplicate check and the new link use it.
 */
#include "matchday/mipersonen.h"
#include "common/mifehler.h"
#include "db/query.h"
#include "db/transaction.h"
#include "matchday/dmkospiel.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

TFormPerson* FormPerson = nullptr;

TFormPerson::TFormPerson(QWidget* owner)
    : TAktivierungsDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormPerson"));
    setWindowTitle(QStringLiteral("Spielleiter Einfügen"));
    setFixedSize(400, 170);

    // Builds one input row: the label comes back through the reference parameter, the edit field
    // as the return value. Both fields stop at 30 characters, so longer names never reach the
    // queries below.
    auto zeile = [&](const char* labelName, const QString& text, const char* editName, int top, QLabel*& label) {
        label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setGeometry(16, top, 90, 24);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(editName));
        e->setGeometry(110, top, 272, 24);
        e->setMaxLength(30);
        label->setBuddy(e);
        return e;
    };
    EditName = zeile("LName", QStringLiteral("Name:"), "EditName", 20, LName);
    EditVorname = zeile("LVorname", QStringLiteral("Vorname:"), "EditVorname", 56, LVorname);

    BitBtnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setGeometry(146, 120, 113, 30);
    BitBtnOK->setDefault(true);
    // OK is not tied to accept, because the handler must be able to keep the dialog open when the
    // name is refused.
    connect(BitBtnOK, &QPushButton::clicked, this, &TFormPerson::BitBtnOKClick);
    BitBtnAbbrechen = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Abbrechen"), this);
    BitBtnAbbrechen->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    BitBtnAbbrechen->setGeometry(269, 120, 113, 30);
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TFormPerson::~TFormPerson()
{
    // Destroying one instance must not clear the pointer while it refers to another.
    if (FormPerson == this)
        FormPerson = nullptr;
}

void TFormPerson::FormActivate() { EditName->setFocus(Qt::OtherFocusReason); }

void TFormPerson::BitBtnOKClick()
{
    // When the input is refused, the dialog stays open with mrNone as its result.
    setResult(mrNone);
    const QString name = EditName->text(), vorname = EditVorname->text();
    // Trimming serves this test only: three blanks are refused, but a name typed with a leading
    // blank is searched and stored with it. The first name may be empty.
    if (name.trimmed().isEmpty()) {
        ZeigeMeldung(this, QStringLiteral("Spielleiter Einfügen   ---   Meldung"), QStringLiteral("Der Name darf NICHT leer sein!"));
        return;
    }

    // Flagging or creating the person and linking it belong together.
    db::Transaction tr(DMKorvatSpiel->IBDBKorvat);
    // The names exactly as typed; Firebird's "=" would ignore trailing blanks, so compare here.
    db::Query IBQPersonVorhanden(tr, QStringLiteral("select name, vorname, person_id from person "
                                                    "where name = :Name and vorname = :Vorname order by person_id"));
    // Returns the id of the first exact match, or an empty string when there is none. The query
    // may also deliver "Huber " for a typed "Huber"; the comparison in the loop skips that row.
    // With several exact matches the ordering makes the lowest person_id win, so repeated entries
    // settle on the same person.
    auto suche = [&]() -> QString {
        IBQPersonVorhanden.setParam(QStringLiteral("Name"), name);
        IBQPersonVorhanden.setParam(QStringLiteral("Vorname"), vorname);
        IBQPersonVorhanden.open();
        for (IBQPersonVorhanden.first(); !IBQPersonVorhanden.eof(); IBQPersonVorhanden.next())
            if (IBQPersonVorhanden.text(QStringLiteral("name")) == name && IBQPersonVorhanden.text(QStringLiteral("vorname")) == vorname)
                return IBQPersonVorhanden.text(QStringLiteral("person_id"));
        return QString();
    };

    QString person = suche();
    if (!person.isEmpty()) {
        // The person may be stored without the referee flag. Setting it again on someone who
        // already has it changes nothing.
        db::Query IBQPersonUpdate(tr, QStringLiteral("update person set istkampfrichter = '1' where person_id = :Person_Id"));
        IBQPersonUpdate.setParam(QStringLiteral("Person_Id"), person);
        IBQPersonUpdate.exec();
    } else {
        // The id is taken from the insert itself, so no second search is needed to link the new
        // person.
        db::Query IBQPersonHinzu(tr, QStringLiteral("insert into person (name, vorname, istkampfrichter) "
                                                    "values (:Name, :Vorname, '1') returning person_id"));
        IBQPersonHinzu.setParam(QStringLiteral("Name"), name);
        IBQPersonHinzu.setParam(QStringLiteral("Vorname"), vorname);
        IBQPersonHinzu.exec();
        person = IBQPersonHinzu.text(QStringLiteral("person_id"));
    }

    // A referee already in the competition's list gets no second line there.
    db::Query verknuepft(tr, QStringLiteral("select count(*) as anzahl from korvatspiel_spielleiter "
                                            "where person_id = :Person_id and wettbewerb_id = :Wettbewerb_Id"));
    verknuepft.setParam(QStringLiteral("Person_id"), person);
    verknuepft.setParam(QStringLiteral("Wettbewerb_Id"), Wettbew);
    // A count without grouping gives exactly one row, so the value can be read without testing for
    // the end. A person created just above has no link yet, gives 0 and is linked.
    verknuepft.open();
    if (verknuepft.integer(QStringLiteral("anzahl")) == 0) {
        db::Query IBQSpielleiterHinzu(tr, QStringLiteral("insert into korvatspiel_spielleiter (person_id, wettbewerb_id, kommissaer_id) "
                                                         "values (:Person_id, :Wettbewerb_Id, 2)"));
        IBQSpielleiterHinzu.setParam(QStringLiteral("Person_id"), person);
        IBQSpielleiterHinzu.setParam(QStringLiteral("Wettbewerb_Id"), Wettbew);
        IBQSpielleiterHinzu.exec();
    }
    // The commit comes before done, so mrOk is reported only after the flag or new person and the
    // link have been committed together.
    tr.commit();
    done(mrOk);
}
