#include "common/installation.h"
#include "platform/dbserver.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <optional>

namespace {
bool g_detached = true;

std::optional<Installation>& currentSlot()
{
    static std::optional<Installation> slot;
    return slot;
}
}

Installation Installation::load(const QString& folder)
{
    Installation i;
    i.programFolder = QDir(folder).absolutePath() + '/';
    QSettings s(i.programFolder + fileName(), QSettings::IniFormat);
    i.localPassword = s.value("local/password").toString();
    i.port = s.value("local/port", 0).toInt();
    i.serverBinary = s.value("local/server_binary", i.serverBinary).toString();
    i.localDatabase = s.value("local/database", i.programFolder + "korvatspiel.gdb").toString();
    i.federationServer = s.value("federation/server").toString();
    i.federationDatabase = s.value("federation/database", QStringLiteral("c:\\pedalis\\korvat\\KORVAT.GDB")).toString();
    i.federationPassword = s.value("federation/password").toString();
    i.liveApiKey = s.value("live/api_key").toString();
    i.schemaBaseUrl = s.value("schema/base_url").toString();
    i.caBundle = s.value("schema/ca_bundle").toString();
    i.connectivityHost1 = s.value("connectivity/host1").toString();
    i.connectivityHost2 = s.value("connectivity/host2").toString();
    return i;
}

void Installation::save() const
{
    const QString path = programFolder + fileName();
    {
        // Create it private before any secret is written into it.
        QFile f(path);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    {
        QSettings s(path, QSettings::IniFormat);
        s.setValue("local/password", localPassword);
        s.setValue("local/port", port);
        s.setValue("local/server_binary", serverBinary);
        s.setValue("local/database", localDatabase);
        s.setValue("federation/server", federationServer);
        s.setValue("federation/database", federationDatabase);
        s.setValue("federation/password", federationPassword);
        s.setValue("live/api_key", liveApiKey);
        s.setValue("schema/base_url", schemaBaseUrl);
        s.setValue("schema/ca_bundle", caBundle);
        s.setValue("connectivity/host1", connectivityHost1);
        s.setValue("connectivity/host2", connectivityHost2);
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QString Installation::localConnectionString() const
{
    return QStringLiteral("localhost/%1:%2").arg(port).arg(localDatabase);
}

QString Installation::federationConnectionString() const
{
    return federationServer + ':' + federationDatabase;
}

const Installation& Installation::current()
{
    auto& slot = currentSlot();
    if (!slot)
        slot = load(QCoreApplication::applicationDirPath());
    return *slot;
}

void Installation::setCurrent(const Installation& installation) { currentSlot() = installation; }

pid_t Installation::ensureServer() const
{
    // The resolved root: the server keeps its lock folder by this path for as long as it runs.
    const QString resolved = QFileInfo(firebirdRoot()).canonicalFilePath();
    return platform::ensureServerRunning({resolved.isEmpty() ? firebirdRoot() : resolved, port, serverBinary}, g_detached);
}

void Installation::setServersDetached(bool detached) { g_detached = detached; }
