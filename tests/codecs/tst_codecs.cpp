/*
 * Shared setup for the codec tests. initTestCase picks the fixtures folder, taking the environment
 * variable first and the source tree otherwise, and it checks that one known fixture exists. The
 * helpers turn names into fixture, hostile and temporary paths.
 */
#include "tst_codecs.h"

#include <QDir>
#include <QFile>
#include <QTest>

void TestCodecs::initTestCase()
{
    m_fixtures = qEnvironmentVariable("STOCKDESK_FIXTURES");
    if (m_fixtures.isEmpty()) m_fixtures = QStringLiteral(STOCKDESK_SOURCE_DIR "/tests/fixtures");
    QVERIFY2(QFile::exists(fixture(QStringLiteral("bill-lines.xlsx"))), qPrintable(m_fixtures));
    QVERIFY(m_temp.isValid());
}

QString TestCodecs::fixture(const QString &name) const
{
    return QDir(m_fixtures).filePath(name);
}

QString TestCodecs::hostile(const QString &name)
{
    return QStringLiteral(STOCKDESK_SOURCE_DIR "/tests/fixtures/hostile/") + name;
}

QString TestCodecs::writeTemp(const QString &name, const QByteArray &bytes)
{
    const QString path = m_temp.filePath(name);
    QFile file(path);
    // An empty path means the file could not be opened or was written short.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) return {};
    return path;
}

QTEST_MAIN(TestCodecs)
