#pragma once
// Tag bytes written around encoded audio, so tests and the scan benchmark make many tagged
// files from one encoder run.
#include <QByteArray>
#include <QString>
#include <QStringConverter>

namespace tagbytes {

// A text frame: ISO-8859-1 when the text fits, else UTF-16 with a byte-order mark.
inline QByteArray textFrame(const char* id, const QString& text)
{
    QByteArray body;
    bool latin1 = true;
    for (QChar c : text)
        latin1 = latin1 && c.unicode() < 256;
    if (latin1) {
        body.append('\0');
        body.append(text.toLatin1());
    } else {
        body.append('\1');
        body.append("\xFF\xFE", 2);
        for (QChar c : text) {
            body.append(char(c.unicode() & 0xFF));
            body.append(char(c.unicode() >> 8));
        }
    }
    QByteArray frame(id, 4);
    const quint32 n = quint32(body.size());
    frame.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    frame.append("\0\0", 2);
    return frame + body;
}

// An ID3v2.3 tag with title, artist and album (empty texts left out) and some padding.
inline QByteArray id3v2(const QString& title, const QString& artist, const QString& album, const QString& genre = {})
{
    QByteArray frames;
    if (!title.isEmpty())
        frames += textFrame("TIT2", title);
    if (!artist.isEmpty())
        frames += textFrame("TPE1", artist);
    if (!album.isEmpty())
        frames += textFrame("TALB", album);
    if (!genre.isEmpty())
        frames += textFrame("TCON", genre);
    frames += QByteArray(64, '\0'); // padding
    const quint32 n = quint32(frames.size());
    QByteArray tag("ID3\x03\x00\x00", 6);
    tag.append(char((n >> 21) & 0x7F)).append(char((n >> 14) & 0x7F)).append(char((n >> 7) & 0x7F)).append(char(n & 0x7F));
    return tag + frames;
}

// An ID3v1 trailer, texts in Windows-1252 (Latin-1 here), NUL padded.
inline QByteArray id3v1(const QString& title, const QString& artist, const QString& album, quint8 genre)
{
    QByteArray t(128, '\0');
    t.replace(0, 3, "TAG");
    auto put = [&](int at, const QString& s) {
        const QByteArray b = s.toLatin1().left(30);
        t.replace(at, b.size(), b);
    };
    put(3, title);
    put(33, artist);
    put(63, album);
    t[127] = char(genre);
    return t;
}

} // namespace tagbytes
