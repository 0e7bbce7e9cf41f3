/*
 * Answers version queries by recognising the file's path, without reading a version from the file,
 * and compares two version texts position by position. The queries share one path test that picks
 * between a build constant and an empty text. The comparison checks both texts for four parts
 * first, then converts numbers only up to the first difference.
 */
#include "common/versionen.h"
#include "common/installation.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace {

bool isOwnProgramFile(const QString& file)
{
    if (file.isEmpty() || !QCoreApplication::instance())
        return false;
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    // A file that does not exist has no canonical path; going on could match it to an own path
    // that cannot be resolved either.
    if (canonical.isEmpty())
        return false;
    if (canonical == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return true;
    const QString programFolder = Installation::current().programFolder;
    if (programFolder.isEmpty())
        return false;
    const QString name = info.fileName();
    return (name == QLatin1String("korvatspiel") || name == QLatin1String("tavlux"))
        && info.canonicalPath() == QDir(programFolder).canonicalPath();
}

QStringList versionParts(const QString& value)
{
    // The split keeps empty parts: "1..2.3" passes the count of four and fails later in toNumber.
    QStringList parts = (value.isEmpty() ? QStringLiteral("1.0.0.0") : value).split(QLatin1Char('.'));
    if (parts.size() != 4)
        throw VersionError(QStringLiteral("Ungültige Versionsnummer: ") + value);
    return parts;
}

int toNumber(const QString& part)
{
    bool ok = false;
    const int n = part.toInt(&ok, 10);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(part));
    return n;
}

}

QString FileVersionToString(const QString& Dateiname)
{
    return isOwnProgramFile(Dateiname) ? QStringLiteral(KORVAT_VERSION) : QString();
}

QString DateiVersion(const QString& Datei) { return FileVersionToString(Datei); }

QString DateiVersionKurz(const QString& Datei)
{
    return isOwnProgramFile(Datei) ? QStringLiteral(KORVAT_VERSION_SHORT) : QString();
}

int CompareFileVersion(const QString& A, const QString& B)
{
    const QStringList a = versionParts(A);
    const QStringList b = versionParts(B);
    for (int i = 0; i < 4; ++i) {
        const qint64 x = toNumber(a[i]);
        const qint64 y = toNumber(b[i]);
        // 64 bits keep the subtraction from overflowing: 2147483647 against -1 gives 2147483648,
        // returned as 2147483647 with its sign intact.
        const qint64 diff = x - y;
        if (diff != 0)
            return int(std::clamp<qint64>(diff, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    return 0;
}
