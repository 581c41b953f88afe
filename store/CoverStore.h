#pragma once
// The table Covers: the paths of up to six cover pictures per album and artist.
#include <QString>
#include <array>
#include <optional>

namespace platform {
class DbConnection;
}

inline constexpr int kCoverSlots = 6;
// Slot order: front, back, CD, second CD, inlay, inlet.
using CoverPaths = std::array<QString, kCoverSlots>;
// What a row holds: a null column is absent.
using StoredCoverPaths = std::array<std::optional<QString>, kCoverSlots>;

class CoverStore {
public:
    explicit CoverStore(platform::DbConnection& db) : m_db(db) { }
    // The row of the pair, nullopt when it has none. Throws DbError.
    std::optional<StoredCoverPaths> paths(qint64 albumId, qint64 interId);
    // Writes all six paths: into the pair's first row, or a new row when it has none.
    void save(qint64 albumId, qint64 interId, const CoverPaths& paths);

private:
    platform::DbConnection& m_db;
};

// "AlbumID:12InterID:7"
QString albumKey(qint64 albumId, qint64 interId);
