#pragma once
// TagLib as the independent reader (and writer of fixtures another program made).
#include <QFile>
#include <QString>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

namespace taglibreader {

inline QString qs(const TagLib::String& s)
{
    return QString::fromStdWString(s.toWString());
}

inline TagLib::String ts(const QString& s)
{
    return TagLib::String(s.toStdWString());
}

// The text of the first frame of that id in the file's ID3v2 tag; null when there is none.
inline QString frameText(const QString& path, const char* id)
{
    TagLib::MPEG::File f(QFile::encodeName(path).constData());
    TagLib::ID3v2::Tag* tag = f.ID3v2Tag();
    if (!tag)
        return {};
    const TagLib::ID3v2::FrameList frames = tag->frameListMap()[id];
    if (frames.isEmpty())
        return {};
    return qs(frames.front()->toString());
}

// The raw bytes of every frame of that id (pictures, user texts), rendered by TagLib.
inline QByteArray frameBytes(const QString& path, const char* id)
{
    TagLib::MPEG::File f(QFile::encodeName(path).constData());
    TagLib::ID3v2::Tag* tag = f.ID3v2Tag();
    QByteArray out;
    if (!tag)
        return out;
    for (TagLib::ID3v2::Frame* frame : tag->frameListMap()[id]) {
        const TagLib::ByteVector v = frame->render();
        out += QByteArray(v.data(), int(v.size()));
    }
    return out;
}

inline int majorVersion(const QString& path)
{
    TagLib::MPEG::File f(QFile::encodeName(path).constData());
    return f.ID3v2Tag() ? int(f.ID3v2Tag()->header()->majorVersion()) : 0;
}

struct V1 {
    QString title, artist, album, year, comment;
    int genre = -1;
};

inline V1 id3v1(const QString& path)
{
    TagLib::MPEG::File f(QFile::encodeName(path).constData());
    V1 v;
    if (TagLib::ID3v1::Tag* t = f.ID3v1Tag()) {
        v.title = qs(t->title());
        v.artist = qs(t->artist());
        v.album = qs(t->album());
        v.year = t->year() ? QString::number(t->year()) : QString();
        v.comment = qs(t->comment());
        v.genre = int(t->genreNumber());
    }
    return v;
}

} // namespace taglibreader
