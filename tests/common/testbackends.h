#pragma once
// Runs database tests on both backends. In a test class:
//   void initTestCase_data() { TestDb::addBackendRows(); }
//   void init() { TestDb::setUp(); }          // fresh settings, server, account set "001"
//   void cleanup() { TestDb::tearDown(); }
#include "dbserver.h"
#include <QTemporaryDir>
#include <optional>

namespace TestDb {
inline const QString AdminPassword = QStringLiteral("admin-pw");

void addBackendRows();
// The backend of the running row (from the global data).
Backend backend();
// A config for a fresh, empty server of that backend (nullopt when PostgreSQL is not available).
// Also points STOCKDESK_CONFIG_DIR and STOCKDESK_DATA_DIR at a fresh temporary folder.
std::optional<ServerConfig> freshConfig(Backend b);
// Writes the settings that make ConnectServer reach that server.
void writeSettings(const ServerConfig &config);
// Fresh settings and server for the running row, master connected; with createAccountSet also an account set
// "001" named "演示公司" created and opened on Cnn (process-wide values set as after sign-in as "管理员").
// Returns "" when ready, "skip" when PostgreSQL is not available, else the failure.
QString setUp(bool createAccountSet = true);
void tearDown();
bool postgresAvailable();
}

// Skips the current test unless setUp succeeded (PostgreSQL missing).
#define TESTDB_SETUP(...) do { const QString r_ = TestDb::setUp(__VA_ARGS__); \
    if (r_ == QLatin1String("skip")) QSKIP("PostgreSQL not available (STOCKDESK_TEST_PG unset)"); \
    QVERIFY2(r_.isEmpty(), qPrintable(r_)); } while (0)
