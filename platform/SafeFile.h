#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// What a replacing write does when `path` is a symbolic link.
enum class LinkAtTarget {
    // The file the link leads to gets the new content; the link stays (a user's file reached by a link).
    ReplaceLinkedFile,
    // The link itself is replaced by the new file; what it leads to is never written (files of
    // the program's own, where a link can only have been planted).
    ReplaceLink,
};

// A hidden temporary file beside `path` (short name, created exclusively, with the target's
// mode) that takes the target's place on commit(). Until then the target is untouched; a
// file not committed is removed when the object goes. `links` says what a link at `path` gets.
class ReplacingFile {
public:
    ReplacingFile(const QString& path, LinkAtTarget links);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file; false with `error` set when it cannot be made.
    bool open(QString* error = nullptr);
    // Where the new content goes: write to fd(), or let another program write the file by name.
    QString temporaryPath() const;
    int fd() const { return m_fd; }
    // Flushes the new content to disk and renames it over the target.
    bool commit(QString* error = nullptr);

private:
    bool fail(QString* error, int err);

    QString m_path;
    LinkAtTarget m_links;
    QByteArray m_target;
    QByteArray m_folder;
    QByteArray m_temp;
    int m_fd = -1;
    bool m_committed = false;
};

// The mode a new file gets under the user's umask (0644 under umask 022).
unsigned newFileMode();
// Gives a file that was created privately (a temporary file renamed into place) the mode
// a new file of the user has. False with `error` set when the mode cannot be changed.
bool setNewFileMode(const QString& path, QString* error = nullptr);

// Writes `bytes` to `path` through a ReplacingFile, so an interrupted write never leaves half
// a file. False with `error` set when the file could not be written; the target is then untouched.
bool writeFileReplacing(const QString& path, const QByteArray& bytes, LinkAtTarget links, QString* error = nullptr);

} // namespace platform
