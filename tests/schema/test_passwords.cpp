// Salted password hashes: trimming, salts, and stored values that are not hashes.
#include "passwords.h"
#include "testmain.h"
#include <QTest>

namespace test_passwords {

// Each slot that has a matching _data slot runs once for every row that slot adds.
class TestPasswords : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the matching rules: blanks at either end of the set or the typed password are
    // ignored, while case, length and inner blanks all count.
    void verify_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << "s3cret" << "s3cret" << true;
        QTest::newRow("typed with blanks") << "s3cret" << "  s3cret " << true;
        QTest::newRow("set with blanks") << " s3cret  " << "s3cret" << true;
        QTest::newRow("other case") << "s3cret" << "S3cret" << false;
        QTest::newRow("prefix") << "s3cret" << "s3cre" << false;
        QTest::newRow("longer") << "s3cret" << "s3cret1" << false;
        QTest::newRow("inner blank kept") << "s3 cret" << "s3cret" << false;
        QTest::newRow("chinese") << "口令一二三" << "口令一二三" << true;
        QTest::newRow("chinese other") << "口令一二三" << "口令一二" << false;
        // An empty password still hashes, and only an empty typed password matches it.
        QTest::newRow("empty") << "" << "" << true;
        QTest::newRow("empty typed") << "s3cret" << "" << false;
    }
    void verify()
    {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        // Every row hashes afresh, so each stored value carries its own salt.
        const QString stored = HashPassword(password);
        // The hash must fit the 128-character Users.Pw column that the schema tests check.
        QVERIFY(stored.size() <= 128);
        // The trimmed password must not show up anywhere in the stored text; an empty one is
        // contained in every string, hence the exception.
        QVERIFY(!stored.contains(password.trimmed()) || password.trimmed().isEmpty());
        QCOMPARE(VerifyPassword(typed, stored), matches);
    }

    // Two hashes of the same password differ only through their salts, and each of them still
    // verifies.
    void saltDiffers()
    {
        const QString a = HashPassword(QStringLiteral("same"));
        const QString b = HashPassword(QStringLiteral("same"));
        QVERIFY(a != b);
        const QStringList pa = a.split(u'$');
        const QStringList pb = b.split(u'$');
        // The stored form is four fields separated by '$', with the scheme name first and the salt
        // in hex third.
        QCOMPARE(pa.size(), 4);
        QCOMPARE(pa[0], QStringLiteral("pbkdf2"));
        QCOMPARE(pa[2].size(), 32);           // 16 random bytes
        QVERIFY(pa[2] != pb[2]);
        QVERIFY(VerifyPassword(QStringLiteral("same"), a));
        QVERIFY(VerifyPassword(QStringLiteral("same"), b));
    }

    // A hash written elsewhere with PBKDF2-HMAC-SHA256 ("password", salt "salt", 4096 rounds) verifies.
    void interoperableHash()
    {
        const QString stored = QStringLiteral(
            "pbkdf2$4096$73616c74$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
        QVERIFY(VerifyPassword(QStringLiteral("password"), stored));
        // Case matters against a hash made elsewhere too.
        QVERIFY(!VerifyPassword(QStringLiteral("Password"), stored));
    }

    // Each row damages one field of a valid hash, or replaces it outright; none of them may ever
    // verify.
    void storedNotAHash_data()
    {
        QTest::addColumn<QString>("stored");
        const QString good = QStringLiteral(
            "pbkdf2$4096$73616c74$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
        QTest::newRow("plain text") << "password";
        QTest::newRow("empty") << "";
        QTest::newRow("other scheme") << QString(good).replace(QStringLiteral("pbkdf2"), QStringLiteral("md5"));
        QTest::newRow("hash cut short") << good.left(good.size() - 2);
        // Swapping the last hex digit for 'b' keeps the format valid but changes the digest.
        QTest::newRow("hash altered") << good.left(good.size() - 1) + u'b';
        QTest::newRow("iterations not a number") << QString(good).replace(QStringLiteral("$4096$"), QStringLiteral("$x$"));
        // Counts of 1 and of two billion are both refused, so the accepted iteration count is
        // bounded on both sides.
        QTest::newRow("one iteration") << QString(good).replace(QStringLiteral("$4096$"), QStringLiteral("$1$"));
        QTest::newRow("huge iterations") << QString(good).replace(QStringLiteral("$4096$"), QStringLiteral("$2000000000$"));
        QTest::newRow("salt not hex") << QString(good).replace(QStringLiteral("73616c74"), QStringLiteral("7361zz74"));
        QTest::newRow("no salt") << QString(good).replace(QStringLiteral("73616c74"), QString());
        // A fifth field makes the value malformed even though the first four fields are intact.
        QTest::newRow("extra field") << good + QStringLiteral("$00");
    }
    void storedNotAHash()
    {
        QFETCH(QString, stored);
        QVERIFY(!VerifyPassword(QStringLiteral("password"), stored));
        // Typing the stored text itself must not match, so a value that is not a hash never works
        // as its own password.
        QVERIFY(!VerifyPassword(stored, stored));
    }
};

SD_TEST_GUILESS_MAIN(TestPasswords)
} // namespace test_passwords
#include "test_passwords.moc"
