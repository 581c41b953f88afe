/*
 * Reads and writes the row of cover paths for an album and artist pair. Should a pair have several
 * rows, paths() and save() both take the one with the lowest Cover_id, so what was saved is what
 * is read next.
 */
#include "store/CoverStore.h"
#include "platform/Database.h"

std::optional<StoredCoverPaths> CoverStore::paths(qint64 albumId, qint64 interId)
{
    const platform::RecordSet rs =
        m_db.query(QStringLiteral("SELECT Front, Back, CD, CD2, Inlay, Inlet FROM Covers "
                                  "WHERE Album_id = ? AND Interpret_id = ? ORDER BY Cover_id LIMIT 1"),
                   {albumId, interId});
    if (rs.empty())
        return std::nullopt;
    StoredCoverPaths stored;
    // The SELECT lists its columns in slot order, so column i is slot i.
    for (int i = 0; i < kCoverSlots; ++i) {
        const QVariant& v = rs.value(0, i);
        if (!v.isNull())
            stored[std::size_t(i)] = v.toString();
    }
    return stored;
}

void CoverStore::save(qint64 albumId, qint64 interId, const CoverPaths& paths)
{
    platform::Transaction tx(m_db);
    const platform::RecordSet rs = m_db.query(
        QStringLiteral("SELECT Cover_id FROM Covers WHERE Album_id = ? AND Interpret_id = ? ORDER BY Cover_id LIMIT 1"),
        {albumId, interId});
    QVariantList texts;
    // A null QString would be bound as NULL, which paths() reports as an absent slot.
    for (const QString& p : paths)
        texts << (p.isNull() ? QStringLiteral("") : p);
    if (rs.empty()) {
        m_db.execute(QStringLiteral("INSERT INTO Covers (Album_id, Interpret_id, Front, Back, CD, CD2, Inlay, Inlet) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     QVariantList{albumId, interId} + texts);
    } else {
        // Cover_id is the last placeholder, so it is appended after the six texts.
        m_db.execute(QStringLiteral("UPDATE Covers SET Front = ?, Back = ?, CD = ?, CD2 = ?, Inlay = ?, Inlet = ? "
                                    "WHERE Cover_id = ?"),
                     texts + QVariantList{rs.value(0, 0)});
    }
    tx.commit();
}

QString albumKey(qint64 albumId, qint64 interId)
{
    return QStringLiteral("AlbumID:%1InterID:%2").arg(albumId).arg(interId);
}
