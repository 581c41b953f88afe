#pragma once
#include <QString>

// Reading the tree's node keys: "Parent" is the root, "file<FileCategory_id>pos<Position>"
// an entry, "CAT_<name>" (any other key) a category.
namespace TreeKeys {

enum class Kind { None, Root, Category, Entry };

inline const QString Root = QStringLiteral("Parent");

inline Kind kindOf(const QString& key)
{
    if (key.isEmpty())
        return Kind::None;
    if (key.startsWith(QLatin1String("file")))
        return Kind::Entry;
    if (key == Root)
        return Kind::Root;
    return Kind::Category;
}

// The category name of a category key (the key from its fifth character).
inline QString categoryName(const QString& categoryKey)
{
    return categoryKey.mid(4);
}

inline QString categoryKey(const QString& name)
{
    return QStringLiteral("CAT_") + name;
}

// The FileCategory_id an entry key carries; 0 when the key holds none.
inline qint64 entryId(const QString& entryKey)
{
    const qsizetype pos = entryKey.indexOf(QLatin1String("pos"), 0, Qt::CaseInsensitive);
    if (!entryKey.startsWith(QLatin1String("file")) || pos < 4)
        return 0;
    bool ok = false;
    const qint64 id = entryKey.mid(4, pos - 4).toLongLong(&ok);
    return ok ? id : 0;
}

// The text after the first "pos" (an entry's position); empty when there is none.
inline QString positionText(const QString& key)
{
    const qsizetype pos = key.indexOf(QLatin1String("pos"), 0, Qt::CaseInsensitive);
    return pos < 0 ? QString() : key.mid(pos + 3);
}

} // namespace TreeKeys
