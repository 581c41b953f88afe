#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// The facts of one ogg file: what the ogg information tool lists, and what the store adds.
struct OggFileFacts {
    QString title;
    QString artist;
    QString bitrate; // kbit/s, whole number
    QString length;  // seconds, whole number
    QString name;    // file name with extension
    QString path;
    QString size;    // bytes of the stream's data as the tool counts them
    QString date;    // set by the store
    QString genre;   // genre name
    QString drive;   // set by the store
    QString album;
    // Lines of the listing whose value did not parse; the value is left out, the file stored.
    QStringList unreadable;
    bool sawSize = false;   // the tool reached the end of the stream
    bool sawLength = false;
};

// One file of a listing and whether the tool could describe it.
struct OggListedFile {
    OggFileFacts facts;
    bool described() const { return facts.sawSize && facts.sawLength; }
};

// Reads the stream facts (bitrate, size, length) of `paths` from the information tool's
// listing (the files passed to it in this order). A file's part of the listing starts at its
// own "Processing file" line, found by its known path, so a name holding quotes or line
// breaks cannot split or merge entries. The tool prints the comments raw, so a line break in
// a comment could fake any line: the bitrate is taken only before the comments, size and
// length only from the stream's summary after them. Files the listing does not name are left out.
std::vector<OggListedFile> parseOggListing(const QString& listing, const QStringList& paths);

// Applies the rules of the stream facts (bitrate, size, length) to one line of the listing.
void applyListingLine(const QString& line, OggFileFacts& facts);

// Applies the rules of the tags (title, artist, album, genre) to one comment as the comment
// tool lists it with escapes ("NAME=value", a line break written as "\n"). The keywords are
// looked for in the name only; the value is stored with its line breaks.
void applyCommentLine(const QString& line, OggFileFacts& facts);
// Reads every comment of the comment tool's escaped listing into `facts`.
void applyComments(const QString& listing, OggFileFacts& facts);
// "a\nb" -> "a" newline "b"; "\\" -> "\"; "\r" -> carriage return; "\0" is dropped.
QString unescapeComment(const QString& text);

// "3m:09.345s" -> "189"; empty when the text has no minutes part.
QString lengthFromListing(const QString& text);

// Artist and title from a file name "Artist - Title.ogg" or "07 - Artist - Title.ogg".
void OggTagsFromFileName(const QString& path, QString& artist, QString& title);
