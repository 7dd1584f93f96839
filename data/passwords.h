#pragma once
// Salted password hashes for Users.Pw: "pbkdf2$<iterations>$<salt hex>$<hash hex>" (PBKDF2-SHA256).
#include <QString>

// Hashes the trimmed password with a fresh random salt.
QString HashPassword(const QString &password);
// True when the trimmed typed password matches the stored hash. A stored value that is not such a hash
// (empty, plain text, malformed) never matches.
bool VerifyPassword(const QString &typed, const QString &stored);
// Test programs only: fewer iterations for new hashes (never below the accepted minimum).
void setHashIterationsForTesting(int iterations);
