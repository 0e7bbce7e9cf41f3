#include "common/info.h"
#include "common/mifehler.h"
#include "common/defaulthandler.h"
#include "common/installation.h"
#include "common/versionen.h"
#include "db/database.h"
#include "db/error.h"
#include "db/query.h"
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QSysInfo>
#include <QVBoxLayout>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

TFormInfo* FormInfo = nullptr;

TFormInfo::TFormInfo(QWidget* owner, db::Database& database, const QString& productName, const QString& programFile)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_db(database), m_programmDatei(programFile)
{
    setObjectName(QStringLiteral("FormInfo"));
    setWindowTitle(QStringLiteral("Info"));

    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        // Paths and server texts appear literally; Qt's automatic format could take a text with
        // tags in it for rich text.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    ProgramIcon = label("ProgramIcon");
    ProgramIcon->setFixedSize(49, 49);
    ProgramIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(49, 49));
    ProductName = label("ProductName");
    ProductName->setText(productName);
    Version = label("Version");
    QFont gross = font();
    gross.setPixelSize(24);
    gross.setBold(true);
    ProductName->setFont(gross);
    Version->setFont(gross);
    LDatenbank = label("LDatenbank");
    LSpeicher = label("LSpeicher");
    LWindows = label("LWindows");
    LWindowsAufloesung = label("LWindowsAufloesung");
    LIP = label("LIP");
    LComputername = label("LComputername");
    LInstallationsordner = label("LInstallationsordner");
    LModul = label("LModul");
    LServerClientMapping = label("LServerClientMapping");
    BitBtnAbbrechen = new QPushButton(QStringLiteral("OK"), this);
    BitBtnAbbrechen->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    BitBtnAbbrechen->setDefault(true);
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, &QDialog::accept);

    auto* kopf = new QHBoxLayout;
    kopf->addWidget(ProgramIcon);
    kopf->addSpacing(12);
    kopf->addWidget(ProductName);
    kopf->addSpacing(12);
    kopf->addWidget(Version);
    kopf->addStretch();
    auto* spalte = new QVBoxLayout(this);
    spalte->addLayout(kopf);
    spalte->addSpacing(8);
    for (QLabel* l : {LDatenbank, LSpeicher, LWindows, LWindowsAufloesung, LIP, LComputername, LInstallationsordner,
                      LModul, LServerClientMapping})
        spalte->addWidget(l);
    spalte->addSpacing(8);
    auto* knopf = new QHBoxLayout;
    knopf->addStretch();
    knopf->addWidget(BitBtnAbbrechen);
    knopf->addStretch();
    spalte->addLayout(knopf);
    setMinimumWidth(560);
    // The labels get their texts only at activation, so the layout keeps the window at its size
    // hint and lets it grow with them, while the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void AktivierungAusfuehren(const std::function<void()>& schritte, QString& lastFailure, QWidget* hinweisFenster)
{
    try {
        schritte();
        lastFailure.clear();
    } catch (...) {
        QString meldung;
        try {
            throw;
        } catch (const db::Error& f) {
            // A server that says nothing gives only the cause; the notice says what it means.
            meldung = f.noAnswer() ? QStringLiteral("Die Datenbank antwortet nicht (%1)").arg(f.message()) : f.message();
        } catch (const std::exception& f) {
            meldung = QString::fromUtf8(f.what());
        } catch (...) {
            meldung = QStringLiteral("?");
        }
        if (meldung == lastFailure)
            return;
        lastFailure = meldung;
        if (hinweisFenster)
            ZeigeHinweis(hinweisFenster, HinweisArt::Fehler, QString(), meldung);
        else
            KorvatApplication::showCurrentException();
    }
}

bool TFormInfo::event(QEvent* e)
{
    // The dialog handles the event first, and its result is returned whatever the activation steps
    // do.
    const bool ergebnis = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate)
        AktivierungAusfuehren([this] { FormActivate(); }, m_letzterFehler);
    return ergebnis;
}

// The database steps come first and Version is set last, so a database failure at the first
// activation leaves the version label empty along with the others not yet reached.
void TFormInfo::FormActivate()
{
    // 1.
    LServerClientMapping->setText(QStringLiteral("SQL-Dialect Server: ") + QString::number(m_db.sqlDialect())
                                  + QStringLiteral("    Client: ") + QStringLiteral("    PageSize: ")
                                  + QString::number(m_db.pageSize()));
    // 2.
    db::Query version(m_db, QStringLiteral("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') as Version "
                                           "from rdb$database"));
    version.open();
    LDatenbank->setText(QStringLiteral("Firebirdversion: ") + version.text(QStringLiteral("Version")));
    // 3. and 4.
    const QString modus = Servermodus();
    LSpeicher->setText(QStringLiteral("Datenbankspeicher: ") + QString::number(m_db.currentMemory() / 1024)
                       + QStringLiteral(" KB - Servermode: ") + modus + QStringLiteral(" - ODS: ") + m_db.odsVersion());
    // 5. Paths as they are: lower case would name another file here.
    const QFileInfo datei(m_programmDatei);
    LInstallationsordner->setText(QStringLiteral("Installationsordner: ") + QDir::toNativeSeparators(datei.absolutePath()));
    // 6.
    LWindows->setText(QStringLiteral("Windows: ") + QSysInfo::prettyProductName() + QStringLiteral(" (")
                      + QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion() + QStringLiteral(", ")
                      + (QSysInfo::WordSize == 64 ? QStringLiteral("64-Bit") : QStringLiteral("32-Bit"))
                      + QLatin1Char(')'));
    // 7. The whole desktop, over every monitor.
    QScreen* screen = QGuiApplication::primaryScreen();
    // Two screens of 1920 x 1080 side by side give 3840 x 1080. Without a screen the null
    // rectangle yields 0 x 0, shown with 96 DPI.
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
    LWindowsAufloesung->setText(QStringLiteral("Bilschirmauflösung: ") + QString::number(desktop.width())
                                + QStringLiteral(" x ") + QString::number(desktop.height()) + QStringLiteral(" - ")
                                + QString::number(dpi) + QStringLiteral(" DPI"));
    // 8. to 11.
    LIP->setText(QStringLiteral("IP-Adresse: ") + GetLocalIPs());
    LComputername->setText(QStringLiteral("Computername: ") + GetComputerName());
    LModul->setText(QStringLiteral("Modul: ") + QDir::toNativeSeparators(datei.absoluteFilePath()));
    Version->setText(QStringLiteral("Version ") + DateiVersion(m_programmDatei));
}

// Tries the server's own table first, then the configuration file; a table without a ServerMode
// row also falls through to the file.
QString TFormInfo::Servermodus()
{
    // The existence check comes first because a select from rdb$config fails on a server that
    // lacks this table.
    db::Query tabelle(m_db, QStringLiteral("select count(*) as anzahl from rdb$relations "
                                           "where rdb$relation_name = 'RDB$CONFIG'"));
    tabelle.open();
    if (tabelle.integer(QStringLiteral("anzahl")) > 0) {
        db::Query modus(m_db, QStringLiteral("select rdb$config_value from rdb$config "
                                             "where rdb$config_name = 'ServerMode'"));
        modus.open();
        if (!modus.isEmpty())
            return modus.text(QStringLiteral("rdb$config_value"));
    }
    const QString root = Installation::current().firebirdRoot();
    QFile conf(root + QStringLiteral("/firebird.conf"));
    // The root is tested before the file is opened; with an empty root the path would be
    // "/firebird.conf" at the top of the file system.
    if (root.isEmpty() || !conf.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("unbekannt");
    // A line such as "ServerMode = Classic" captures "Classic"; one commented out with a leading #
    // does not match, since only white space may stand before the name.
    static const QRegularExpression zeile(QStringLiteral("^\\s*ServerMode\\s*=\\s*(\\S+)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString wert;
    for (const QString& z : QString::fromUtf8(conf.readAll()).split(QLatin1Char('\n'))) {
        const auto m = zeile.match(z);
        if (m.hasMatch())
            wert = m.captured(1);   // the last setting counts
    }
    // The pattern captures at least one character, so an empty value means that no line matched.
    return wert.isEmpty() ? QStringLiteral("Super") : wert;
}

QString TFormInfo::GetLocalIPs()
{
    char name[256] = {};
    // One byte less than the zeroed buffer is offered, so the name stays terminated even if it is
    // cut.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    addrinfo hinweis{};
    // Restricting the look-up to IPv4 is what makes the cast to sockaddr_in below valid; the
    // socket type keeps an address from being listed once for every type.
    hinweis.ai_family = AF_INET;
    hinweis.ai_socktype = SOCK_STREAM;
    addrinfo* liste = nullptr;
    // A failed look-up gives an empty text instead of an exception, so FormActivate() goes on to
    // the labels after it.
    if (::getaddrinfo(name, nullptr, &hinweis, &liste) != 0 || !liste)
        return {};
    QStringList adressen;
    for (addrinfo* a = liste; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) {
            const QString t = QString::fromLatin1(text);
            // The look-up may return an address more than once; only its first appearance is kept,
            // which preserves the order.
            if (!adressen.contains(t))
                adressen << t;
        }
    }
    ::freeaddrinfo(liste);
    return adressen.join(QStringLiteral(", "));
}

// Unlike GetLocalIPs(), a failure throws here, and in FormActivate() that leaves the module and
// version labels unchanged.
QString TFormInfo::GetComputerName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        throw std::runtime_error(std::strerror(errno));
    return QString::fromLocal8Bit(name);
}
