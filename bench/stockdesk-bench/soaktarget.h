#pragma once
// The scratch books of a soak: which server, which folder or database prefix, which account set; and the
// master data every worker draws from.
#include "dbserver.h"
#include <QStringList>

namespace Soak {

inline constexpr quint32 kProducts = 8;
inline constexpr quint32 kWarehouses = 3;
inline constexpr quint32 kParties = 4;
QString warehouseName(int i);

struct Target {
    Backend backend = Backend::SQLite;
    QString dataDir;   // embedded store folder
    QString prefix;    // PostgreSQL database name prefix
    QString code = QStringLiteral("001");

    QStringList toArgs() const;
    static Target fromArgs(const QStringList &args);
    // The server from STOCKDESK_TEST_PG (host:port[:user[:password]]) or the embedded folder.
    ServerConfig config() const;
    // Points the process's server and Cnn at the account set.
    bool open(QString *error) const;
    // Creates the account set and its master data (products, parties, warehouses, opening stock).
    bool create(QString *error) const;
    // Drops every PostgreSQL database of the prefix (nothing for the embedded store: its folder goes).
    void drop() const;
};

} // namespace Soak
