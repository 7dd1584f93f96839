// Shared by the readers: store an error text for the caller and report failure.
#pragma once
#include <QString>

namespace codecs {

inline bool fail(QString *error, const QString &text)
{
    if (error) *error = text;
    return false;
}

} // namespace codecs
