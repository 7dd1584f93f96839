#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Builds zip archives for reader tests: each entry stored or raw-deflated.
struct ZipEntry {
    QString name;
    QByteArray data;
};

QByteArray BuildZip(const QList<ZipEntry> &entries, bool deflate);
