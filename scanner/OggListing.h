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
};

// One file of a listing and whether the tool could describe it.
struct OggListedFile {
    OggFileFacts facts;
    bool described() const { return !facts.size.isEmpty() && !facts.length.isEmpty(); }
};

// Reads the tool's listing of `paths` (passed to it in this order). A file's part of the
// listing starts at its own "Processing file" line, found by its known path, so a name
// holding quotes or line breaks cannot split or merge entries. Files the listing does not
// name are left out.
std::vector<OggListedFile> parseOggListing(const QString& listing, const QStringList& paths);

// Applies the keyword rules to one line of a file's part of the listing.
void applyListingLine(const QString& line, OggFileFacts& facts);

// "3m:09.345s" -> "189"; empty when the text has no minutes part.
QString lengthFromListing(const QString& text);

// Artist and title from a file name "Artist - Title.ogg" or "07 - Artist - Title.ogg".
void OggTagsFromFileName(const QString& path, QString& artist, QString& title);
