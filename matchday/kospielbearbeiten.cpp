#include "matchday/kospielbearbeiten.h"
#include "common/mifehler.h"
#include "matchday/dmkospiel.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

TFormSpielBearbeiten* FormSpielBearbeiten = nullptr;

namespace {

const char* const kMannschaftenSql =
    "select m.mannschaften_id, m.name, m.gesetzt, v.anzeigename, v.grafik from mannschaften m "
    "left join vereine v on v.vereine_id = m.vereine_id where m.wettbewerb_id = :wettbewerb "
    "order by m.gesetzt, m.mannschaften_id";

QFont pixelFont(int pixels)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(pixels);
    return f;
}

}

TFormSpielBearbeiten::TFormSpielBearbeiten(QWidget* owner)
    : TAktivierungsDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      IBQMannschaften1(DMKorvatSpiel->IBDBKorvat, QString::fromLatin1(kMannschaftenSql)),
      IBQMannschaften2(DMKorvatSpiel->IBDBKorvat, QString::fromLatin1(kMannschaftenSql))
{
    setObjectName(QStringLiteral("FormSpielBearbeiten"));
    setFont(pixelFont(12));
    setFixedSize(430, 210);

    auto liste = [&](const char* labelName, const QString& text, const char* name, int top, QLabel*& label) {
        label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setGeometry(16, top, 100, 24);
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(120, top, 292, 24);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, QColor(0x00, 0x80, 0x80));   // teal
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Button, QColor(0x00, 0x80, 0x80));
        p.setColor(QPalette::ButtonText, Qt::white);
        box->setPalette(p);
        label->setBuddy(box);
        return box;
    };
    DBLookupComboBoxMannschaft1 = liste("LMannschaft1", QStringLiteral("Mannschaft 1:"), "DBLookupComboBoxMannschaft1", 20, LMannschaft1);
    DBLookupComboBoxMannschaft2 = liste("LMannschaft2", QStringLiteral("Mannschaft 2:"), "DBLookupComboBoxMannschaft2", 56, LMannschaft2);
    // Choosing a team moves its list's query to that team.
    connect(DBLookupComboBoxMannschaft1, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < IBQMannschaften1.recordCount())
            IBQMannschaften1.seek(i);
    });
    connect(DBLookupComboBoxMannschaft2, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < IBQMannschaften2.recordCount())
            IBQMannschaften2.seek(i);
    });

    LSpielname = new QLabel(QStringLiteral("Spielname:"), this);
    LSpielname->setObjectName(QStringLiteral("LSpielname"));
    LSpielname->setGeometry(16, 92, 100, 24);
    ESpielname = new QLineEdit(this);
    ESpielname->setObjectName(QStringLiteral("ESpielname"));
    ESpielname->setGeometry(120, 92, 292, 24);
    ESpielname->setMaxLength(40);
    QPalette p = ESpielname->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    ESpielname->setPalette(p);
    LSpielname->setBuddy(ESpielname);

    auto knopf = [&](const char* name, QStyle::StandardPixmap bild, const QString& text, int left) {
        auto* b = new QPushButton(style()->standardIcon(bild), text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 160, 120, 30);
        return b;
    };
    BitBtnOK = knopf("BitBtnOK", QStyle::SP_DialogOkButton, QStringLiteral("OK"), 32);
    BitBtnOK->setDefault(true);
    connect(BitBtnOK, &QPushButton::clicked, this, [this] {
        if (Speichern)
            Speichern();
        done(mrOk);
    });
    BitBtnAbbrechen = knopf("BitBtnAbbrechen", QStyle::SP_DialogCancelButton, QStringLiteral("Abbrechen"), 157);
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, [this] { done(mrCancel); });
    BitBtnHilfe = knopf("BitBtnHilfe", QStyle::SP_DialogHelpButton, QStringLiteral("&Hilfe"), 282);
}

TFormSpielBearbeiten::~TFormSpielBearbeiten()
{
    if (FormSpielBearbeiten == this)
        FormSpielBearbeiten = nullptr;
}

void TFormSpielBearbeiten::FuelleListe(db::Query& query, QComboBox* box, const QString& Wettbewerb)
{
    query.setParam(QStringLiteral("wettbewerb"), Wettbewerb);
    query.open();
    const QSignalBlocker sperre(box);
    box->clear();
    for (query.first(); !query.eof(); query.next())
        box->addItem(query.text(QStringLiteral("name")), query.text(QStringLiteral("mannschaften_id")));
    query.first();
    // The first team of the seeding order; none when the competition has no team.
    box->setCurrentIndex(query.isEmpty() ? -1 : 0);
}

void TFormSpielBearbeiten::LeseMannschaften(const QString& Wettbewerb)
{
    FuelleListe(IBQMannschaften1, DBLookupComboBoxMannschaft1, Wettbewerb);
    FuelleListe(IBQMannschaften2, DBLookupComboBoxMannschaft2, Wettbewerb);
}

bool TFormSpielBearbeiten::WaehleMannschaft(int Liste, const QString& MannschaftenId)
{
    QComboBox* box = Liste == 1 ? DBLookupComboBoxMannschaft1 : DBLookupComboBoxMannschaft2;
    const int i = MannschaftenId.isEmpty() ? -1 : box->findData(MannschaftenId);
    if (i < 0)
        return false;
    box->setCurrentIndex(i);
    return true;
}

void TFormSpielBearbeiten::FormActivate() { DBLookupComboBoxMannschaft1->setFocus(Qt::OtherFocusReason); }
