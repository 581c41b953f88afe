// Build step: writes the empty store the program copies for a new user.
#include "store/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

// Builds the store under a temporary name, "x.db.new" for "x.db", so that a failed build leaves an
// earlier output untouched.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString tmp = out + QStringLiteral(".new");
    QFile::remove(tmp);
    QString error;
    if (!createStore(tmp, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // QFile::rename does not overwrite an existing file, so the old output has to go first.
    QFile::remove(out);
    if (!QFile::rename(tmp, out)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
