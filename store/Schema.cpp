/*
 * Defines the store's tables and creates or opens store files. createStore() builds a new file in
 * one transaction, tables first and then the fixed extension and genre rows, and removes the file
 * again if a step fails. openStore() passes the names from storeTables() to the connection, which
 * checks the file against them. A table added to the schema therefore has to be considered in both
 * places.
 */
#include "store/Schema.h"
#include "core/GenreList.h"

#include "platform/Database.h"

#include <QFile>
#include <QVariant>

// Run by createStore() and by RenameJournal::ensureTable(), so new and older stores get the same
// table.
const char* const kPendingRenamesTable =
    "CREATE TABLE IF NOT EXISTS PendingRenames (Rename_id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "File_id INTEGER NOT NULL, OldPath TEXT NOT NULL, NewPath TEXT NOT NULL)";

namespace {
// Name columns that are compared without regard to letter case carry a folded copy
// (the *Key columns), written with the text; the store needs no functions of ours.
const char* const kSchema[] = {
    "CREATE TABLE Titel (Title_id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL DEFAULT '', "
    "NameKey TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX Titel_NameKey ON Titel(NameKey)",
    "CREATE TABLE Interpret (Inter_id INTEGER PRIMARY KEY AUTOINCREMENT, Interpret TEXT NOT NULL DEFAULT '', "
    "InterpretKey TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX Interpret_InterpretKey ON Interpret(InterpretKey)",
    "CREATE TABLE Albums (Album_id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL DEFAULT '', "
    "NameKey TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX Albums_NameKey ON Albums(NameKey)",
    "CREATE TABLE Quality (Quality_id INTEGER PRIMARY KEY AUTOINCREMENT, Quality INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX Quality_Quality ON Quality(Quality)",
    "CREATE TABLE Drive (Drive_id INTEGER PRIMARY KEY AUTOINCREMENT, Drive TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX Drive_Drive ON Drive(Drive)",
    "CREATE TABLE Extensions (Extension_id INTEGER PRIMARY KEY AUTOINCREMENT, Extension TEXT NOT NULL, "
    "ExtensionKey TEXT NOT NULL)",
    "CREATE INDEX Extensions_ExtensionKey ON Extensions(ExtensionKey)",
    "CREATE TABLE Genres (Genre_id INTEGER PRIMARY KEY, Genre TEXT NOT NULL, GenreKey TEXT NOT NULL)",
    "CREATE INDEX Genres_GenreKey ON Genres(GenreKey)",
    "CREATE TABLE Files (File_id INTEGER PRIMARY KEY AUTOINCREMENT, Title_id INTEGER, Inter_id INTEGER, "
    "Name TEXT, Path TEXT, SizeInBytes INTEGER, DateLastModified TEXT, Drive_id INTEGER, Quality_id INTEGER, "
    "Length INTEGER, Extension_id INTEGER, Genre_id INTEGER, Album_id INTEGER, Hits INTEGER NOT NULL DEFAULT 0)",
    // One row per path, whatever writes it. The other indexes are those the program's
    // statements use (filters, filter lists, charts); each one more costs every stored file.
    "CREATE UNIQUE INDEX Files_Path ON Files(Path)",
    "CREATE INDEX Files_Album_id ON Files(Album_id)",
    "CREATE INDEX Files_Drive_id ON Files(Drive_id)",
    "CREATE INDEX Files_Genre_id ON Files(Genre_id)",
    "CREATE INDEX Files_Hits ON Files(Hits, DateLastModified)",
    "CREATE INDEX Files_DateLastModified ON Files(DateLastModified)",
    "CREATE TABLE Categories (Category_id INTEGER PRIMARY KEY AUTOINCREMENT, Category TEXT NOT NULL DEFAULT '', "
    "CategoryKey TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX Categories_CategoryKey ON Categories(CategoryKey)",
    "CREATE TABLE FileCategories (FileCategory_id INTEGER PRIMARY KEY AUTOINCREMENT, File_id INTEGER, "
    "Category_id INTEGER, [Position] INTEGER, Parent TEXT, ParentKey TEXT, Filename TEXT, FilenameKey TEXT)",
    "CREATE INDEX FileCategories_File_id ON FileCategories(File_id)",
    "CREATE INDEX FileCategories_Category ON FileCategories(Category_id, [Position])",
    "CREATE TABLE Reminder (RemindFlag INTEGER, RemindDate TEXT, ScanPeriode TEXT)",
    "CREATE TABLE Covers (Cover_id INTEGER PRIMARY KEY AUTOINCREMENT, Album_id INTEGER, Interpret_id INTEGER, "
    "Front TEXT, Back TEXT, CD TEXT, CD2 TEXT, Inlay TEXT, Inlet TEXT)",
    "CREATE INDEX Covers_Album ON Covers(Album_id, Interpret_id)",
};

// Composing first gives one key to both spellings of an accented letter, the single character and
// the letter with a combining mark; case folding then turns "Rock" into "rock". Keys written with
// this must equal those platform::foldKey() makes for lookups such as oggGenreNumber(), or the
// rows are not found.
QString fold(const QString& s)
{
    return s.normalized(QString::NormalizationForm_C).toCaseFolded();
}
} // namespace

// PendingRenames is left out on purpose: listing it would refuse stores made before that table
// existed, which could then never be given it.
QStringList storeTables()
{
    return {QStringLiteral("Files"),      QStringLiteral("Titel"),          QStringLiteral("Interpret"),
            QStringLiteral("Albums"),     QStringLiteral("Quality"),        QStringLiteral("Drive"),
            QStringLiteral("Extensions"), QStringLiteral("Genres"),         QStringLiteral("Categories"),
            QStringLiteral("Covers"),     QStringLiteral("FileCategories"), QStringLiteral("Reminder")};
}

bool openStore(platform::DbConnection& db, const QString& path, QString* error,
               platform::DbConnection::OpenFailure* failure)
{
    return db.open(path, storeTables(), error, failure);
}

bool createStore(const QString& path, QString* error)
{
    // Fills in the error text if the caller wants one and returns false, so a call can be returned
    // directly or assigned to `ok`.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Has to return before the clean-up at the end, which would otherwise delete the store already
    // at this path.
    if (QFile::exists(path))
        return fail(QStringLiteral("%1 exists already").arg(path));
    bool ok = true;
    {
        // The inner block destroys the connection before the clean-up below removes the files it
        // had open.
        platform::DbConnection db;
        QString why;
        if (!db.create(path, &why)) {
            ok = fail(why);
        } else {
            try {
                // SQLite cannot switch to WAL inside a transaction, so this comes before `tx`
                // begins.
                db.execute(QStringLiteral("PRAGMA journal_mode=WAL"));
                // An exception before the commit leaves none of the tables or rows behind.
                platform::Transaction tx(db);
                for (const char* statement : kSchema)
                    db.execute(QString::fromLatin1(statement));
                db.execute(QString::fromLatin1(kPendingRenamesTable));
                const char* const extensions[] = {"mp3", "wav", "ogg"}; // "ogg" must be id 3
                // The ids are written out rather than left to AUTOINCREMENT: mp3 gets 1, wav 2 and
                // ogg 3, so a new extension belongs at the end of the list, with the loop bound
                // raised. The names are lower-case ASCII and serve as their own keys.
                for (int i = 0; i < 3; ++i)
                    db.execute(QStringLiteral("INSERT INTO Extensions (Extension_id, Extension, ExtensionKey) VALUES (?, ?, ?)"),
                               {i + 1, QString::fromLatin1(extensions[i]), QString::fromLatin1(extensions[i])});
                auto addGenre = [&](int id, const QString& genre) {
                    db.execute(QStringLiteral("INSERT INTO Genres (Genre_id, Genre, GenreKey) VALUES (?, ?, ?)"),
                               {id, genre, fold(genre)});
                };
                // A genre's id is its index in kGenreNames, the first being 0. Reordering that
                // list would give new stores other numbers than existing ones hold.
                for (int id = 0; id < kGenreCount; ++id)
                    addGenre(id, QString::fromLatin1(kGenreNames[id]));
                // kNoGenre must lie outside 0 to kGenreCount - 1; otherwise the primary key
                // clashes and the whole creation fails.
                addGenre(kNoGenre, QString::fromLatin1(kNoGenreName));
                tx.commit();
                // Moves the committed pages from the write-ahead log into the database file and
                // cuts the log to zero length. It has to follow the commit, as a checkpoint cannot
                // run inside the connection's own open write transaction.
                db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            } catch (const platform::DbError& e) {
                ok = fail(e.message() + QStringLiteral(" in ") + e.statement());
            }
        }
    }
    if (!ok) {
        // Also reached when create() itself failed. The two side files go as well, so that no
        // leftover log lies beside a store made later at the same path; removing one that does not
        // exist merely returns false.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
    }
    return ok;
}
