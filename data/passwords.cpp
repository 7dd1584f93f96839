/*
 * Hashes passwords with PBKDF2-SHA256 into strings such as pbkdf2$100000$<salt hex>$<hash hex>,
 * and checks typed passwords against them. Both paths go through derive, so both trim the
 * password. VerifyPassword rederives with the salt and iteration count read from the stored text,
 * not with the current setting.
 */
#include "passwords.h"
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {
constexpr int kDefaultIterations = 100000;
int g_iterations = kDefaultIterations;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Bounds on what a stored value may ask for, so a damaged row cannot stall sign-in.
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 10000000;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.trimmed().toUtf8(), salt,
                                              iterations, kHashBytes);
}

bool isHex(const QString &s)
{
    for (QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    return true;
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Every byte is visited and the differences are ORed together, so the loop takes the same time
    // wherever the first mismatch lies.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
}

QString HashPassword(const QString &password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The 16-byte salt is filled as four 32-bit words, so kSaltBytes must stay a multiple of 4 for
    // the end pointer to land on a word boundary.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(salt.data()),
                                         reinterpret_cast<quint32 *>(salt.data() + salt.size()));
    const QByteArray hash = derive(password, salt, g_iterations);
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(g_iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

bool VerifyPassword(const QString &typed, const QString &stored)
{
    const QStringList parts = stored.trimmed().split(u'$');
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2")) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < kMinIterations || iterations > kMaxIterations) return false;
    // The salt must be at least 4 bytes (8 hex digits) with an even digit count, and the hash must
    // be exactly 32 bytes (64 digits). A string that is cut short or padded fails before any
    // derivation runs.
    if (parts[2].size() < 2 * 4 || parts[2].size() % 2 || !isHex(parts[2])) return false;
    if (parts[3].size() != 2 * kHashBytes || !isHex(parts[3])) return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    return sameBytes(derive(typed, salt, iterations), expected);
}

void setHashIterationsForTesting(int iterations)
{
    // Values below kMinIterations are raised to it, so test hashes still pass VerifyPassword's
    // lower bound; larger values are kept as given.
    g_iterations = iterations < kMinIterations ? kMinIterations : iterations;
}
