// The matchday remarks: the dialog on its own and through the main window's menu command.
#include "matchday/kobemerkungen.h"
#include "matchday/kospiel.h"
#include "tests/matchday/test_main_fixture.h"
#include "tests/support/builder.h"
#include <QPlainTextEdit>
#include <QPushButton>

using namespace hauptfenstertest;

class TestBemerkungen : public QObject {
    Q_OBJECT

    std::unique_ptr<Umgebung> u;
    testsupport::Competition c;

    QString gespeichert()
    {
        return wert(u->db(), QStringLiteral("select bemerkungen from spieltage where spieltage_id = %1").arg(c.matchdayId));
    }

    void speichere(const QString& text)
    {
        TFormBemerkungen d;
        d.Spieltag = QString::number(c.matchdayId);
        d.show();
        d.MemoBemerkungen->setPlainText(text);
        d.BitBtnOK->click();
        QCOMPARE(d.result(), int(mrOk));
    }

private slots:
    void init()
    {
        u = std::make_unique<Umgebung>();
        c = testsupport::CompetitionBuilder(u->db()).league();
    }
    void cleanup() { u.reset(); }

    void mehrzeiligGespeichertUndWiedergezeigt()
    {
        speichere(QStringLiteral("Halle kalt.\nSpiel 3 verspätet  \n\nKommissär: Müller"));
        // Stored with the line breaks the matchday files carry, nothing trimmed.
        QCOMPARE(gespeichert(), QStringLiteral("Halle kalt.\r\nSpiel 3 verspätet  \r\n\r\nKommissär: Müller"));
        TFormBemerkungen d;
        d.Spieltag = QString::number(c.matchdayId);
        d.show();
        QCOMPARE(d.MemoBemerkungen->toPlainText(), QStringLiteral("Halle kalt.\nSpiel 3 verspätet  \n\nKommissär: Müller"));
    }

    void zweimalHintereinander()
    {
        speichere(QStringLiteral("erste"));
        speichere(QStringLiteral("zweite"));
        QCOMPARE(gespeichert(), QStringLiteral("zweite"));
    }

    void leererTextEntferntBemerkungen()
    {
        speichere(QStringLiteral("etwas"));
        speichere(QString());
        QCOMPARE(gespeichert(), QStringLiteral("<null>"));
        TFormBemerkungen d;
        d.Spieltag = QString::number(c.matchdayId);
        d.show();
        QCOMPARE(d.MemoBemerkungen->toPlainText(), QString());
    }

    void abbrechenSpeichertNichts()
    {
        speichere(QStringLiteral("bleibt"));
        TFormBemerkungen d;
        d.Spieltag = QString::number(c.matchdayId);
        d.show();
        d.MemoBemerkungen->setPlainText(QStringLiteral("verworfen"));
        d.BitBtnAbbrechen->click();
        QCOMPARE(gespeichert(), QStringLiteral("bleibt"));
    }

    void hoechstens30000Zeichen()
    {
        TFormBemerkungen d;
        d.Spieltag = QString::number(c.matchdayId);
        d.show();
        d.MemoBemerkungen->setPlainText(QString(30010, QLatin1Char('a')));
        QCOMPARE(d.MemoBemerkungen->toPlainText().size(), 30000);
    }

    // Without a matchday nothing is stored, and no stray matchday row appears.
    void ohneSpieltagAbgewiesen()
    {
        ausfuehren(u->db(), "delete from spieltage");
        TFormBemerkungen d;
        d.Spieltag = QString();
        d.show();
        QCOMPARE(d.MemoBemerkungen->toPlainText(), QString());
        d.MemoBemerkungen->setPlainText(QStringLiteral("verloren?"));
        d.BitBtnOK->click();
        QCOMPARE(meldungen(), QStringList{"meldung|Bemerkungen   ---   Meldung|Es ist kein Spieltag vorhanden, "
                                          "die Bemerkungen können NICHT gespeichert werden!"});
        QVERIFY(d.isVisible());
        QCOMPARE(wert(u->db(), "select count(*) from spieltage"), "0");
    }

    // The menu command opens the remarks of the listed matchday.
    void menueBefehl()
    {
        ausfuehren(u->db(), "update spieltage set bemerkungen = 'aus der Datenbank'");
        TFormKorvatSpiel w;
        w.show();
        QTRY_VERIFY(w.AktivierungGelaufen());
        QString gezeigt;
        beimDialog<TFormBemerkungen>([&gezeigt](TFormBemerkungen* d) {
            gezeigt = d->windowTitle() + '|' + d->MemoBemerkungen->toPlainText();
            d->MemoBemerkungen->setPlainText(QStringLiteral("neu"));
            d->BitBtnOK->click();
        });
        w.Bemerkungen->trigger();
        QCOMPARE(gezeigt, QStringLiteral("Bemerkungen|aus der Datenbank"));
        QCOMPARE(gespeichert(), QStringLiteral("neu"));
    }
};

KORVAT_HAUPTFENSTER_TEST_MAIN(TestBemerkungen)
#include "test_bemerkungen.moc"
