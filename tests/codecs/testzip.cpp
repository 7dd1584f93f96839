/*
 * Builds ZIP archives in memory so the reader tests can shape their own packages byte for byte.
 * BuildZip walks the entries once. It appends each local header and body to the archive and
 * collects a matching central-directory record in a second buffer. After the loop that buffer is
 * appended and closed by the end-of-directory record. Put16 and Put32 write every field
 * little-endian, as ZIP requires, and RawDeflate supplies the compressed bodies when deflate is
 * set.
 */
#include "testzip.h"

#include <QtEndian>

#include <zlib.h>

namespace {

void Put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void Put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// The negative window bits make zlib write a raw deflate stream with no zlib header or checksum,
// which a ZIP entry body does not carry. The buffer is sized by deflateBound so that one Z_FINISH
// call can complete, and it is then shrunk to total_out.
QByteArray RawDeflate(const QByteArray &in)
{
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&zs, uLong(in.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

} // namespace

QByteArray BuildZip(const QList<ZipEntry> &entries, bool deflate)
{
    QByteArray zip;
    QByteArray directory;
    for (const ZipEntry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        const QByteArray body = deflate ? RawDeflate(e.data) : e.data;
        // The CRC is taken over the uncompressed data, so it is the same whether the body is
        // stored or deflated.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(e.data.constData()), uInt(e.data.size())));
        const quint16 method = deflate ? 8 : 0;
        // This is read before the header is written, so the central directory points back to where
        // this entry's local header starts.
        const quint32 offset = quint32(zip.size());

        Put32(zip, 0x04034b50);
        Put16(zip, 20);
        Put16(zip, 0x0800); // UTF-8 names
        Put16(zip, method);
        Put32(zip, 0); // time and date
        Put32(zip, crc);
        Put32(zip, quint32(body.size()));
        Put32(zip, quint32(e.data.size()));
        Put16(zip, quint16(name.size()));
        Put16(zip, 0);
        zip += name;
        zip += body;

        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0x0800);
        Put16(directory, method);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, quint32(body.size()));
        Put32(directory, quint32(e.data.size()));
        Put16(directory, quint16(name.size()));
        Put16(directory, 0); // extra
        Put16(directory, 0); // comment
        Put16(directory, 0); // disk
        Put16(directory, 0); // internal attributes
        Put32(directory, 0); // external attributes
        Put32(directory, offset);
        directory += name;
    }
    // Both the end record's counts and sizes are cast to 16 and 32 bits with no ZIP64 form, so
    // they hold only while the archive stays within those ranges.
    const quint32 directoryOffset = quint32(zip.size());
    zip += directory;
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, quint16(entries.size()));
    Put16(zip, quint16(entries.size()));
    Put32(zip, quint32(directory.size()));
    Put32(zip, directoryOffset);
    Put16(zip, 0);
    return zip;
}
