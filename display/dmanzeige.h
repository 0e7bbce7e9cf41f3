#pragma once
#include "common/prozesse.h"
#include "common/versionen.h"
#include "db/database.h"
#include <QObject>
#include <QString>

class QIODevice;

// Kinds of picture the scoreboard tells apart by their first bytes.
enum TImageFormat { ifUnknown, ifBMP, ifGIF, ifJPG, ifPNG };

// The database facts the information window shows, read from the connection it belongs to.
struct TIBDatabaseInfo {
    explicit TIBDatabaseInfo(db::Database& database) : Database(database) {}
    db::Database& Database;
    int DBSQLDialect() const { return Database.sqlDialect(); }
    int PageSize() const { return Database.pageSize(); }
    long long CurrentMemory() const { return Database.currentMemory(); }
    QString ODSVersion() const { return Database.odsVersion(); }
};

// Tavlux's data module: the local connection, shared by the scoreboard and the information
// window, and the picture-format test. The process and version operations are those of
// common/prozesse.h and common/versionen.h (ExecuteFile, DateiVersion as free functions).
class TDMTavlux : public QObject {
    Q_OBJECT
public:
    explicit TDMTavlux(QObject* parent = nullptr);   // becomes DMTavlux when none exists
    ~TDMTavlux() override;

    db::Database IBDBKorvat;                    // local database, user sysdba, opened by the launcher
    TIBDatabaseInfo IBDBInfoKorvat{IBDBKorvat};

    // Sets the connection to the installation's local database before every connect.
    void IBDBKorvatBeforeConnect(db::Database& database);

    // The kind of picture in a readable, seekable stream, from its first eight bytes. A stream
    // shorter than that is ifUnknown and keeps its position; otherwise the position ends at 0.
    TImageFormat GetImageFormat(QIODevice& stream) const;

    bool processExists(const QString& exeFileName) const { return ::processExists(exeFileName); }
    int KillTask(const QString& exeFileName) const { return ::KillTask(exeFileName); }
};

extern TDMTavlux* DMTavlux;
