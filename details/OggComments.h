#pragma once
// The comments of an ogg-vorbis file, listed and replaced through the comment tool, and the
// audio facts the ogg information tool lists.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace oggcomments {

// The six fields the details window edits, in the order they are written.
struct EditedFields {
    QString title;
    QString artist;
    QString genre;
    QString album;
    QString date;
    QString comment;
    // A field left as loaded keeps every value the file has; a changed one replaces them.
    std::array<bool, 6> changed{true, true, true, true, true, true};
};

// How several values of one name are shown in one field.
inline constexpr QLatin1String kValueSeparator(" / ");

// One listed comment, as the tool prints it with escapes on: "NAME=value" on one line,
// line breaks and backslashes in the value written as \n and \\.
struct Comment {
    QString name;
    QString escapedValue;
    QString line() const { return name + QLatin1Char('=') + escapedValue; }
};

QString escapeValue(const QString& value);
QString unescapeValue(const QString& escaped);
// The listing's lines taken apart; a line without "=" is skipped.
QList<Comment> parseListing(const QString& listing);
// Whether a comment's name is one of the six edited fields (exact name, letter case ignored).
bool isEditedField(const QString& name);
// The values of the comments of that name (letter case ignored), unescaped and joined by
// kValueSeparator; nullopt when there is none.
std::optional<QString> fieldValue(const QList<Comment>& comments, const QString& name);
// The new comment file: the six fields first under their own names (a changed field with its
// new value, split again where it showed several; a field left alone with its present values),
// then every present comment whose name is none of them, unchanged and in its order.
QStringList mergedComments(const QList<Comment>& present, const EditedFields& fields);

// Why a listing or a write failed: the tool's own words or the system's, as detail for the user.
struct Failure {
    QString description;
};

// Lists the file's comments with the comment tool `program`; a failure when the tool cannot
// start, ends with an error or hangs.
std::optional<QList<Comment>> listComments(const QString& program, const QString& path, Failure* failure);
// Replaces the file's comments with the merged ones. The present comments are listed first,
// and nothing is written unless that listing succeeds. The tool writes a hidden file beside
// the original that replaces it only when complete, so a failure leaves the file as it was.
// True when the file holds the new comments.
bool writeComments(const QString& program, const QString& path, const EditedFields& fields, Failure* failure);

// Audio facts of one file from the ogg information tool's listing, by its keywords.
struct OggFacts {
    std::optional<QString> quality;   // kbit/s
    std::optional<QString> length;    // "mm:ss min"
    std::optional<QString> frequency; // Hz
    std::optional<QString> mode;      // "mono" or "stereo"
};
OggFacts parseInfoListing(const QString& listing);
// Runs the ogg information tool on the file; empty facts when it cannot run.
OggFacts readOggFacts(const QString& path);

} // namespace oggcomments
