// Program-file versions and their comparison.
#include "common/installation.h"
#include "common/versionen.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks the comparison through tables and then the version lookup for files. Bad input falls into
// two kinds: a wrong number of parts raises VersionError, a part that is no integer raises
// ConvertError.
class TestVersionen : public QObject {
    Q_OBJECT

private slots:
    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("result");
        QTest::newRow("older release") << "1.2.3.4" << "1.2.4.0" << -1;
        // As text "1.10" would sort before "1.9"; as numbers the second position gives 10 - 9 = 1.
        QTest::newRow("numbers, not text") << "1.10.0.0" << "1.9.0.0" << 1;
        QTest::newRow("empty A counts as 1.0.0.0") << "" << "1.0.0.0" << 0;
        QTest::newRow("empty B counts as 1.0.0.0") << "1.0.0.0" << "" << 0;
        QTest::newRow("both empty") << "" << "" << 0;
        QTest::newRow("equal") << "1.2.3.4" << "1.2.3.4" << 0;
        // The result is the difference at the first position that differs, here 5 - 2 = 3, so
        // callers should test its sign and not compare it with 1 or -1.
        QTest::newRow("difference, not sign") << "5.0.0.0" << "2.7.9.9" << 3;
        // The third position gives 2 - 3 = -1 in the row's second place, and the 9 against 0 at
        // the end no longer counts.
        QTest::newRow("first differing position decides") << "1.2.0.9" << "1.3.0.0" << -1;
        QTest::newRow("leading zeros are numbers") << "1.02.0.0" << "1.2.0.0" << 0;
        QTest::newRow("own version against itself") << KORVAT_VERSION << KORVAT_VERSION << 0;
    }
    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, result);
        QCOMPARE(CompareFileVersion(a, b), result);
    }

    void invalidVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("message");
        QTest::newRow("three parts in A") << "1.2.3" << "1.2.3.4" << QStringLiteral("Ungültige Versionsnummer: 1.2.3");
        // Both arguments are malformed; the message must name the first.
        QTest::newRow("A checked before B") << "1.2.3" << "x" << QStringLiteral("Ungültige Versionsnummer: 1.2.3");
        QTest::newRow("five parts in B") << "1.2.3.4" << "1.2.3.4.5" << QStringLiteral("Ungültige Versionsnummer: 1.2.3.4.5");
        QTest::newRow("no dots") << "7" << "" << QStringLiteral("Ungültige Versionsnummer: 7");
    }
    void invalidVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, message);
        try {
            CompareFileVersion(a, b);
            // Reached when nothing was thrown. An exception of another type is not caught here and
            // fails the test too.
            QFAIL("no error");
        } catch (const VersionError& e) {
            QCOMPARE(e.message(), message);
        }
    }

    void partsThatAreNoNumbers_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("part");
        QTest::newRow("letter") << "1.x.0.0" << "1.0.0.0" << "x";
        // Two dots in a row still make four parts, so the count is accepted and the empty second
        // part fails as a number.
        QTest::newRow("empty part") << "1..0.0" << "1.0.0.0" << "";
        // The first three positions are equal, which is what lets the comparison get as far as
        // "9b".
        QTest::newRow("in B") << "1.0.0.0" << "1.0.0.9b" << "9b";
        // 99999999999 is larger than 2147483647, the largest 32-bit signed integer.
        QTest::newRow("beyond an integer") << "1.0.0.99999999999" << "1.0.0.0" << "99999999999";
    }
    void partsThatAreNoNumbers()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, part);
        try {
            CompareFileVersion(a, b);
            QFAIL("no error");
        } catch (const ConvertError& e) {
            QCOMPARE(e.message(), QStringLiteral("'%1' ist kein gültiger Integerwert").arg(part));
        }
    }

    // Here 2 against 1 settles the result at the first position, whereas the rows above have equal
    // numbers in front of the bad part.
    void positionsBeforeABadPartDecide()
    {
        // The comparison stops at the first difference; a bad later part is never read.
        QVERIFY(CompareFileVersion("2.0.0.x", "1.0.0.0") > 0);
    }

    void ownProgramsCarryTheBuildVersion()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The files are created empty, so the version expected below cannot come from their
        // content. README stands for a file in the folder that is not one of the programs.
        for (const char* name : {"korvatspiel", "tavlux", "README"}) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        Installation inst;
        inst.programFolder = folder.path() + '/';
        Installation::setCurrent(inst);

        // The running test program lies outside the temporary folder and is still expected to
        // report the build version.
        const QString self = QCoreApplication::applicationFilePath();
        for (const QString& file : {self, folder.filePath("korvatspiel"), folder.filePath("tavlux")}) {
            QCOMPARE(DateiVersion(file), QStringLiteral("1.0.0.1"));
            QCOMPARE(FileVersionToString(file), QStringLiteral("1.0.0.1"));
            QCOMPARE(DateiVersionKurz(file), QStringLiteral("1.0.0"));
        }
        // Ties the literals above to the build's version, so a new KORVAT_VERSION means changing
        // them as well.
        QCOMPARE(QStringLiteral(KORVAT_VERSION), QStringLiteral("1.0.0.1"));

        // Files without version information: another file of the folder, a program elsewhere,
        // a program name in another folder, a file that does not exist.
        QTemporaryDir elsewhere;
        // Has the name of a known program but lies outside the program folder, so the name alone
        // must not be enough.
        QFile copy(elsewhere.filePath("tavlux"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.close();
        for (const QString& file : {folder.filePath("README"), QStringLiteral("/bin/sh"), elsewhere.filePath("tavlux"),
                                    folder.filePath("fehlt"), QString()}) {
            QCOMPARE(FileVersionToString(file), QString());
            QCOMPARE(DateiVersion(file), QString());
            QCOMPARE(DateiVersionKurz(file), QString());
        }
    }
};

QTEST_GUILESS_MAIN(TestVersionen)
#include "test_versionen.moc"
