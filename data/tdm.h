#pragma once
// The data module: the account-set connection Cnn and the master connection CnnMdb, for the whole run.
#include "db.h"
#include <QSqlDatabase>
#include <QString>
#include <memory>

class DbServer;

class TDM {
public:
    // Connection names. The account-set library renames its copy's, so that a host's own connections
    // of these names are never replaced or closed by it.
    static inline QString CnnName = QStringLiteral("Cnn");
    static inline QString CnnMdbName = QStringLiteral("CnnMdb");

    static TDM &instance();

    QSqlDatabase Cnn() const;
    QSqlDatabase CnnMdb() const;
    bool accountSetOpen() const;

    // The server the connections talk to; replaced by ConnectServer from the settings.
    DbServer *server() const { return m_server.get(); }
    void setServer(std::unique_ptr<DbServer> server);

    // Re-points Cnn at the account set with that code ("LV" + code); false with the reason on failure.
    bool openAccountSet(const QString &code, QString *error = nullptr);
    void closeAccountSet();
    void closeAll();

private:
    TDM() = default;
    std::unique_ptr<DbServer> m_server;
};

inline TDM &dm() { return TDM::instance(); }

// Connects CnnMdb to the master database from the settings and fills the process-wide values.
// On failure shows "无法连接数据库,请重新核对后再重新连接!" and returns false.
bool ConnectServer();
