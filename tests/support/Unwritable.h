#pragma once
// Makes a file or folder unwritable for the length of a test, for root too (root ignores the
// permission bits, so an immutable flag is set as well), and gives it back afterwards.
#include <QFile>
#include <QProcess>
#include <QString>
#include <unistd.h>

namespace testsupport {

class Unwritable {
public:
    explicit Unwritable(const QString& path) : m_path(path), m_permissions(QFile::permissions(path))
    {
        QFile::setPermissions(path, m_permissions & ~(QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther
                                                      | QFile::WriteUser));
        if (::geteuid() == 0)
            m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    }
    ~Unwritable()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        QFile::setPermissions(m_path, m_permissions);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    // False when root could not be kept from writing (a file system without immutable files).
    bool effective() const { return ::geteuid() != 0 || m_immutable; }

private:
    QString m_path;
    QFile::Permissions m_permissions;
    bool m_immutable = false;
};

} // namespace testsupport
