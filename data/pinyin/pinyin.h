#pragma once

#include <QString>

// Lower-case pinyin initials of text, for mnemonic codes.
QString PinyinInitials(const QString &text);
