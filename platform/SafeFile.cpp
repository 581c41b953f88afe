/*
 * Replaces files so that a reader finds either the old content or the new. ReplacingFile must be
 * used in order: open() settles the real target and creates a temporary file in the same folder,
 * the caller fills it, and commit() syncs it and renames it over the target. When any step fails,
 * the destructor closes and removes what is left. writeFileReplacing() runs the whole sequence for
 * bytes in memory.
 */
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) { }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Returns false in every case, so a caller can report and leave in one statement; `error` may be
// null.
bool failed(QString* error, const QString& what, int err)
{
    if (error)
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    return false;
}
} // namespace

unsigned newFileMode()
{
    // Read where the kernel shows it: setting and restoring the umask would let a file
    // another thread creates meanwhile take no mask at all.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The mask is written in octal: "0022" is read as 022, and 0666 & ~022 gives 0644.
                const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return 0666 & ~mask;
            }
        }
    }
    // Without a readable mask in /proc, the only way to learn it is to set one and put the old one
    // back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~unsigned(mask);
}

bool setNewFileMode(const QString& path, QString* error)
{
    if (::chmod(QFile::encodeName(path).constData(), mode_t(newFileMode())) != 0)
        return failed(error, path, errno);
    return true;
}

ReplacingFile::ReplacingFile(const QString& path, LinkAtTarget links) : m_path(path), m_links(links) { }

ReplacingFile::~ReplacingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // After a commit the temporary name no longer belongs to this object, so it is left alone.
    if (!m_temp.isEmpty() && !m_committed)
        ::unlink(m_temp.constData());
}

QString ReplacingFile::temporaryPath() const
{
    return QFile::decodeName(m_temp);
}

bool ReplacingFile::fail(QString* error, int err)
{
    return failed(error, m_path, err);
}

bool ReplacingFile::open(QString* error)
{
    m_target = QFile::encodeName(m_path);
    struct stat ls {};
    const bool link = ::lstat(m_target.constData(), &ls) == 0 && S_ISLNK(ls.st_mode);
    if (link && m_links == LinkAtTarget::ReplaceLinkedFile) {
        char resolved[PATH_MAX];
        if (!::realpath(m_target.constData(), resolved))
            return fail(error, errno);
        // The folder is taken from the resolved path, so the temporary file lies beside the linked
        // file and the rename leaves the link in place. A link that leads nowhere has already
        // failed above.
        m_target = resolved;
    }
    mode_t mode = 0;
    struct stat st {};
    // A link that is replaced gives nothing of what it leads to, not even its mode.
    const bool present = link && m_links == LinkAtTarget::ReplaceLink ? false : ::stat(m_target.constData(), &st) == 0;
    if (present) {
        // Devices and pipes are refused as well as folders; the rename would put a plain file in
        // place of a device.
        if (!S_ISREG(st.st_mode))
            return fail(error, EISDIR);
        mode = st.st_mode & 07777;
    } else {
        mode = mode_t(newFileMode());
    }

    const int slash = m_target.lastIndexOf('/');
    // The slash is kept so a name can be appended: "/x/a.txt" gives "/x/", and a bare "a.txt"
    // gives "./".
    m_folder = slash < 0 ? QByteArray("./") : m_target.left(slash + 1);
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const QByteArray temp =
            m_folder + ".vm" + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".part";
        // O_EXCL refuses a name that exists, even as a link; another random name is then tried.
        // The file stays closed to others until its final mode is set.
        m_fd = ::open(temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            m_temp = temp;
        else if (errno != EEXIST)
            return fail(error, errno);
    }
    if (m_fd < 0)
        return fail(error, EEXIST);
    // Unlike the mode given to open(), this one is not cut down by the umask.
    if (::fchmod(m_fd, mode) != 0)
        return fail(error, errno);
    return true;
}

bool ReplacingFile::commit(QString* error)
{
    // Also catches a commit without open() and a second commit.
    if (m_fd < 0)
        return fail(error, EBADF);
    // The content may have come from another program writing by name: fsync reaches it too.
    if (::fsync(m_fd) != 0)
        return fail(error, errno);
    const int fd = m_fd;
    // Forgotten before closing, so the destructor does not close the same number again, even when
    // close() reports an error.
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(error, errno);
    // Both names are in one folder, which lets the rename swap the file in a single step.
    if (::rename(m_temp.constData(), m_target.constData()) != 0)
        return fail(error, errno);
    m_committed = true;
    Fd dir(::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Puts the rename itself on disk. A failure is ignored because the new file is already in
    // place.
    if (dir.get() >= 0)
        (void)::fsync(dir.get());
    return true;
}

bool writeFileReplacing(const QString& path, const QByteArray& bytes, LinkAtTarget links, QString* error)
{
    ReplacingFile file(path, links);
    if (!file.open(error))
        return false;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write() may take fewer bytes than offered, so the loop goes on from where it stopped; an
        // empty array skips it and commits an empty file.
        const ssize_t n = ::write(file.fd(), data, std::size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(error, path, errno);
        }
        data += n;
        left -= n;
    }
    return file.commit(error);
}

} // namespace platform
