#pragma once
// The facts of an audio file as one reading gives them: its tag fields, its ID3v1 tag, its
// audio properties and the tag-kind flags.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace brantag {
class ID3v2;
}

// A text of fixed length, as the ID3v1 fields are: cut, or padded with blanks, on assignment.
template <int N>
class FixedText {
public:
    static constexpr int Length = N;
    FixedText() : m_text(N, QLatin1Char(' ')) { }
    FixedText(const QString& text) { assign(text); } // NOLINT: assigning a text is the point
    FixedText& operator=(const QString& text)
    {
        assign(text);
        return *this;
    }
    const QString& text() const { return m_text; }
    operator const QString&() const { return m_text; } // NOLINT
    bool operator==(const FixedText&) const = default;

private:
    void assign(const QString& text)
    {
        m_text = text.left(N);
        if (m_text.size() < N)
            m_text += QString(N - m_text.size(), QLatin1Char(' '));
    }
    QString m_text;
};

// An ID3v1 trailer: "TAG" and these fields, one Windows-1252 byte per character.
struct ID3v1TagRecord {
    FixedText<30> Title;
    FixedText<30> Artist;
    FixedText<30> Album;
    FixedText<4> Year;
    FixedText<30> Comment;
    quint8 Genre = 255; // ID3v1 genre number, 255 for none
};

// Audio properties of a file; 0 or "" where a value is unknown.
struct AudioInfoRecord {
    int Bitrate = 0; // kbit/s (average for VBR); bits per sample for a wav file
    qint32 SampleRate = 0;
    QString ChannelMode;
    QString Emphasis;
    int Version = 0; // 1, 2 or 25 (MPEG 2.5)
    int Layer = 0;
    QString Padding;
    QString Protection;
    qint32 Length = 0; // seconds
    QString Copyright;
    QString Original;
    QString Private;
    bool IsVBR = false;    // a Xing header was found
    double VbrFrames = 0;  // frame count of the Xing header
};

// The texts a reader puts into a record, fetched once: a reader of many files (or one in a
// worker thread) looks up no language setting per file.
struct FileInfoTexts {
    QString unknown;  // "Unknown"
    QString yes;
    QString no;
    QString reserved;
    QString channelModes[4]; // stereo, joint stereo, dual channel, single channel
    // The texts of the language set now.
    static FileInfoTexts current();
};

// What reading one file gives: the tag fields as the list stores them, the ID3v1 record, the
// tag kind (exactly one flag set) and the audio facts.
struct FileInfo {
    QString Title;
    QString Interpret;
    QString Quality;
    QString Genre;
    QString Album;
    QString FileName; // the name the tags came from, when the file name gave them
    ID3v1TagRecord ID3v1Tag;
    AudioInfoRecord AudioInfo;
    bool HasID3v1 = false;
    bool HasID3v2 = false;
    bool HasNoTag = false;
};

// Whether a reading takes the ID3v2 tag's pictures into `tag` too. Nothing a FileInfo holds
// comes from them: a reader that only wants the FileInfo (the scan) passes them over unread.
enum class TagPictures { Read, PassOver };

// Reads the file's tags (the ID3v2 tag through `tag` when given, else the ID3v1 trailer, else
// the file name) and its audio facts, all from one opening of the file. Touches no
// program-wide state; `tag` holds the file's ID3v2 frames afterwards (without its pictures
// when they were passed over). Never fails: what cannot be read stays cleared.
FileInfo ReadFileInfo(const QString& path, brantag::ID3v2* tag, const FileInfoTexts& texts,
                      TagPictures pictures = TagPictures::Read);

// The file name rule: `name` (its extension included) cut at every "-", each part without the
// blanks at its ends, the last without its four-character extension. One part gives the title
// alone; more give as artist the first part when it sorts after the second (so a leading track
// number drops out), else the second, and the next part as title.
struct NameTags {
    QString artist;
    QString title;
    bool titleOnly = false;    // a name of one part: no artist in it
    bool lastTooShort = false; // the last part had no room for an extension
};
NameTags tagsFromName(const QString& name);
QString RemoveNuls(const QString& text);
// The text without "(" and ")".
QString StripParentheses(const QString& text);

// Why an ID3v1 trailer was not written: the file could not be opened for writing (read-only,
// locked, a folder that cannot be written), or another failure with its description.
struct ID3v1WriteFailure {
    bool access = false;
    QString description;
};

// Writes the tag as the file's ID3v1 trailer, over the one it has or appended; an empty path
// does nothing. Nothing when written, else why not; it shows nothing itself. A missing file
// is never created.
std::optional<ID3v1WriteFailure> WriteID3v1Tag(const QString& path, const ID3v1TagRecord& tag);
