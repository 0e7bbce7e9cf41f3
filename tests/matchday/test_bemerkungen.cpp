// The matchday remarks: the dialog on its own and through the main window's menu command.
#include "matchday/kobemerkungen.h"
#include "matchday/kospiel.h"
#include "tests/matchday/test_main_fixture.h"
#include "tests/support/builder.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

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

    // What the scorer puts in goes no further than 30,000 characters: a paste keeps what fits.
    void hoechstens30000Zeichen()
    {
        TFormBemerkungen d;
        d.Spieltag = QString::number(c.matchdayId);
        d.show();
        QGuiApplication::clipboard()->setText(QString(30010, QLatin1Char('a')));
        d.MemoBemerkungen->paste();
        QCOMPARE(d.MemoBemerkungen->toPlainText().size(), 30000);
        d.BitBtnOK->click();
        QCOMPARE(gespeichert(), QString(30000, QLatin1Char('a')));
    }

    // Remarks stored at or above the limit (from the matchday file) are shown whole and stay whole:
    // a key or a paste beyond the limit is refused, the cursor stays, deleting works and can be
    // undone, and OK stores them as they were. Below the limit a key goes in until it is reached.
    void langeBemerkungenBleibenGanz_data()
    {
        QTest::addColumn<int>("laenge");      // characters as the memo shows them
        QTest::addColumn<int>("position");    // of the cursor; -1: the end
        QTest::addColumn<QString>("aktion");  // "x", "enter" or "einfuegen"
        QTest::addColumn<bool>("passt");      // the first "x" still goes in
        QTest::newRow("30.050 Zeichen, Taste in der Mitte") << 30050 << 15000 << "x" << false;
        QTest::newRow("30.050 Zeichen, Enter am Anfang") << 30050 << 0 << "enter" << false;
        QTest::newRow("30.050 Zeichen, Einfügen am Ende") << 30050 << -1 << "einfuegen" << false;
        QTest::newRow("30.000 Zeichen, an der Grenze") << 30000 << 100 << "x" << false;
        QTest::newRow("29.999 Zeichen, eine Taste passt noch") << 29999 << 100 << "x" << true;
    }
    void langeBemerkungenBleibenGanz()
    {
        QFETCH(int, laenge);
        QFETCH(int, position);
        QFETCH(QString, aktion);
        QFETCH(bool, passt);
        QString angezeigt;
        for (int i = 0; i < laenge - 4; ++i)
            angezeigt += i % 100 == 99 ? QChar('\n') : QChar('a' + i % 26);
        angezeigt += QStringLiteral("ENDE");
        const QString vorher = TFormBemerkungen::FuerDatenbank(angezeigt);
        db::Query q(u->db(), "update spieltage set bemerkungen = :Wert where spieltage_id = :Tag");
        q.setParamBlob("Wert", vorher.toUtf8());
        q.setParam("Tag", QString::number(c.matchdayId));
        q.exec();

        TFormBemerkungen d;
        d.Spieltag = QString::number(c.matchdayId);
        d.show();
        QPlainTextEdit* memo = d.MemoBemerkungen;
        QCOMPARE(memo->toPlainText(), angezeigt);
        memo->setFocus();
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(position < 0 ? laenge : position);
        memo->setTextCursor(cursor);
        const int stelle = memo->textCursor().position();

        if (aktion == "enter") {
            QTest::keyClick(memo, Qt::Key_Return);
        } else if (aktion == "einfuegen") {
            QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
            QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClick(memo, Qt::Key_X);
        }
        QString erwartet = angezeigt;
        if (passt)
            erwartet.insert(stelle, 'x');
        QCOMPARE(memo->toPlainText(), erwartet);
        QCOMPARE(memo->textCursor().position(), stelle + (passt ? 1 : 0));
        QVERIFY(d.isVisible());   // Enter refused does not press OK
        // At the limit or above it no key goes in; deleting does, and so does undoing it.
        QTest::keyClick(memo, Qt::Key_X);
        QCOMPARE(memo->toPlainText(), erwartet);
        QTest::keyClick(memo, stelle == 0 ? Qt::Key_Delete : Qt::Key_Backspace);
        QCOMPARE(memo->toPlainText().size(), erwartet.size() - 1);
        for (int i = 0; i < 5 && memo->document()->isUndoAvailable(); ++i)
            QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo->toPlainText(), angezeigt);

        d.BitBtnOK->click();
        QCOMPARE(d.result(), int(mrOk));
        QCOMPARE(gespeichert(), vorher);
        QCOMPARE(meldungen(), QStringList());
    }

    // Without a matchday nothing is stored, and no stray matchday row appears; a matchday deleted
    // while the dialog is open keeps the dialog open with the text.
    void ohneSpieltagAbgewiesen_data()
    {
        QTest::addColumn<bool>("inzwischen");
        QTest::newRow("kein Spieltag") << false;
        QTest::newRow("Spieltag inzwischen gelöscht") << true;
    }
    void ohneSpieltagAbgewiesen()
    {
        QFETCH(bool, inzwischen);
        if (!inzwischen)
            ausfuehren(u->db(), "delete from spieltage");
        TFormBemerkungen d;
        d.Spieltag = inzwischen ? QString::number(c.matchdayId) : QString();
        d.show();
        QCOMPARE(d.MemoBemerkungen->toPlainText(), QString());
        d.MemoBemerkungen->setPlainText(QStringLiteral("verloren?"));
        if (inzwischen)
            ausfuehren(u->db(), "delete from spieltage");
        d.BitBtnOK->click();
        QCOMPARE(meldungen(), QStringList{"meldung|Bemerkungen   ---   Meldung|Es ist kein Spieltag vorhanden, "
                                          "die Bemerkungen können NICHT gespeichert werden!"});
        QVERIFY(d.isVisible());
        QCOMPARE(d.MemoBemerkungen->toPlainText(), QStringLiteral("verloren?"));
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
