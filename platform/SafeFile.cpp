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
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool failed(QString* error, const QString& what, int err)
{
    if (error)
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    return false;
}
} // namespace

bool writeFileReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    QByteArray target = QFile::encodeName(path);
    struct stat ls {};
    if (::lstat(target.constData(), &ls) == 0 && S_ISLNK(ls.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(target.constData(), resolved))
            return failed(error, path, errno);
        target = resolved;
    }
    mode_t mode = 0;
    struct stat st {};
    if (::stat(target.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return failed(error, path, EISDIR);
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const int slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray("./") : target.left(slash + 1);
    QByteArray temp;
    Fd out;
    for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
        temp = folder + ".vm" + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".part";
        out.reset(::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.get() < 0 && errno != EEXIST)
            return failed(error, path, errno);
    }
    if (out.get() < 0)
        return failed(error, path, EEXIST);

    auto abandon = [&](int err) {
        ::unlink(temp.constData());
        return failed(error, path, err);
    };
    if (::fchmod(out.get(), mode) != 0)
        return abandon(errno);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(out.get(), data, std::size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        data += n;
        left -= n;
    }
    if (::fsync(out.get()) != 0)
        return abandon(errno);
    if (!out.close())
        return abandon(errno);
    if (::rename(temp.constData(), target.constData()) != 0)
        return abandon(errno);
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        (void)::fsync(dir.get());
    return true;
}

} // namespace platform
