// Starts on the user's database as the program does, then (with "batch") gives every stored
// file the other of its two names through the window for several files, printing each row
// as it gets its new name, so that a test can kill it anywhere in the batch. With "start" it
// only starts and ends.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>
#include <unistd.h>

#include "store/DatabaseSetup.h"
#include "core/Globals.h"
#include "core/AppLifetime.h"
#include "details/FileRowsHost.h"
#include "details/frmFilesName.h"
#include "platform/Database.h"
#include "support/TestSupport.h"

namespace {
void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Every stored file as one selected row.
class StoredRows final : public FileRowsHost {
public:
    std::vector<qint64> ids{0};
    std::vector<QString> paths{QString()};
    QWidget* ownerWindow() override { return nullptr; }
    std::vector<int> selectedRows() const override
    {
        std::vector<int> rows;
        for (int r = 1; r < int(ids.size()); ++r)
            rows.push_back(r);
        return rows;
    }
    qint64 rowFileId(int row) const override { return ids[std::size_t(row)]; }
    QString rowPath(int row) const override { return paths[std::size_t(row)]; }
    QString rowName(int row) const override { return paths[std::size_t(row)].section(QLatin1Char('/'), -1); }
    void setRowFile(int row, const QString& path, const QString&) override
    {
        paths[std::size_t(row)] = path;
        say(QStringLiteral("renamed %1").arg(row));
    }
    void setStatusText(const QString&) override { }
    void reloadTree() override { }
};

// "Song 7.mp3" <-> "Song 7 x.mp3"
QString otherName(const QString& name)
{
    const QString base = name.chopped(4);
    return base.endsWith(QLatin1String(" x")) ? base.chopped(2) + QStringLiteral(".mp3")
                                              : base + QStringLiteral(" x.mp3");
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const StoreOwner programStore;
    if (argc != 2)
        return 2;
    testsupport::DialogScript dialogs;
    setProcessTerminator([] { ::_exit(5); });
    OpenDbConnection(GetDatabasePath());
    if (qstrcmp(argv[1], "batch") == 0) {
        StoredRows rows;
        for (const auto& row : Db().query(QStringLiteral("SELECT File_id, Path FROM Files ORDER BY File_id"))) {
            rows.ids.push_back(row.at(0).toLongLong());
            rows.paths.push_back(row.at(1).toString());
        }
        frmFilesName window(rows, nullptr);
        for (int i = 0; i < window.lstFileNames->count(); ++i) {
            QListWidgetItem* item = window.lstFileNames->item(i);
            item->setText(otherName(item->text()));
        }
        say(QStringLiteral("saving"));
        window.cmdSave->click();
        if (dialogs->countOf(QStringLiteral("message")) > 0)
            say(QStringLiteral("message ") + dialogs->last(QStringLiteral("message"))->message.text);
    }
    say(QStringLiteral("done"));
    closeDb();
    return 0;
}
