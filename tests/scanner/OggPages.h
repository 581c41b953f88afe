// Rewrites the comment header of a real Ogg Vorbis file, for comments no tool writes (invalid
// UTF-8, NUL bytes) and for hostile headers with right checksums.
#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>
#include <array>

namespace oggpages {

inline quint32 crc(const QByteArray& page)
{
    static const auto table = [] {
        std::array<quint32, 256> t {};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0;
    for (const char ch : page)
        c = (c << 8) ^ table[(c >> 24) ^ quint8(ch)];
    return c;
}

inline quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}

inline void put32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(quint8(v >> (8 * i)));
}

inline QByteArray le32Bytes(quint32 v)
{
    QByteArray b(4, '\0');
    put32(b, 0, v);
    return b;
}

// Zeroes the checksum field and writes the page's checksum into it.
inline void fixCrc(QByteArray& page)
{
    put32(page, 22, 0);
    put32(page, 22, crc(page));
}

// The pages of a file, whole ones only.
inline QByteArrayList pages(const QByteArray& file)
{
    QByteArrayList out;
    qsizetype at = 0;
    while (file.size() - at >= 27 && file.mid(at, 4) == "OggS") {
        const int segments = quint8(file[at + 26]);
        qsizetype size = 27 + segments;
        for (int i = 0; i < segments; ++i)
            size += quint8(file[at + 27 + i]);
        out << file.mid(at, size);
        at += size;
    }
    return out;
}

// A comment header: vendor, the comments as given, the framing byte.
inline QByteArray commentPacket(const QByteArrayList& comments, char framing = 1, const QByteArray& vendor = "test")
{
    QByteArray p = QByteArray("\x03vorbis", 7) + le32Bytes(quint32(vendor.size())) + vendor
        + le32Bytes(quint32(comments.size()));
    for (const QByteArray& c : comments)
        p += le32Bytes(quint32(c.size())) + c;
    return p + framing;
}

// `file` (made by oggenc: the identification header alone on page 0, the comment and setup
// headers on the pages after it, the audio on pages of its own) with its comment header
// replaced by `packet`, laced into pages of at most `maxSegments` segments. The pages after
// the headers are numbered on, every checksum is right.
inline QByteArray withCommentPacket(const QByteArray& file, const QByteArray& packet, int maxSegments = 255)
{
    const QByteArrayList all = pages(file);
    const quint32 serial = le32(all.at(0), 14);
    // The setup header: the packet after the comment one.
    QByteArrayList packets;
    QByteArray current;
    qsizetype headerPages = 1;
    for (; headerPages < all.size() && packets.size() < 2; ++headerPages) {
        const QByteArray& page = all.at(headerPages);
        const int segments = quint8(page[26]);
        qsizetype at = 27 + segments;
        for (int i = 0; i < segments; ++i) {
            const int n = quint8(page[27 + i]);
            current += page.mid(at, n);
            at += n;
            if (n < 255)
                packets << current, current.clear();
        }
    }
    const QByteArray setup = packets.value(1);

    QByteArray lacing;
    for (const QByteArray* p : {&packet, &setup}) {
        qsizetype left = p->size();
        while (left >= 255)
            lacing += char(255), left -= 255;
        lacing += char(left);
    }
    const QByteArray body = packet + setup;
    QByteArray out = all.at(0);
    quint32 sequence = 1;
    qsizetype at = 0, bodyAt = 0;
    bool continued = false;
    while (at < lacing.size()) {
        const QByteArray pageLacing = lacing.mid(at, maxSegments);
        qsizetype size = 0;
        for (const char v : pageLacing)
            size += quint8(v);
        QByteArray page = QByteArray("OggS\0", 5) + char(continued ? 1 : 0) + QByteArray(8, '\0')
            + le32Bytes(serial) + le32Bytes(sequence++) + le32Bytes(0) + char(pageLacing.size()) + pageLacing
            + body.mid(bodyAt, size);
        fixCrc(page);
        out += page;
        continued = quint8(pageLacing.back()) == 255;
        at += pageLacing.size();
        bodyAt += size;
    }
    for (qsizetype i = headerPages; i < all.size(); ++i) {
        QByteArray page = all.at(i);
        put32(page, 18, sequence++);
        fixCrc(page);
        out += page;
    }
    return out;
}

} // namespace oggpages
