#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// Lines of a text file as the program reads its playlists and library files: CR, LF or CR LF
// end a line; each line is UTF-8, or Windows-1252 where its bytes are not valid UTF-8, so one
// line saved by an old editor does not spoil the others; a byte-order mark at the start is
// dropped. The device is read in blocks, never whole.
class TextLineReader {
public:
    // Lines longer than `maxLineBytes` (negative: no limit) are read over, not kept.
    explicit TextLineReader(QIODevice& device, qsizetype maxLineBytes = -1);

    // The next line; false at the end. A line over the limit comes back empty with `tooLong` set.
    bool next(QString& line, bool* tooLong = nullptr);

private:
    bool fill();

    QIODevice& m_in;
    qsizetype m_maxLine;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_atStart = true;
    bool m_afterCr = false; // the last line ended in CR: an LF right after it belongs to it
    bool m_end = false;
};

// All lines of `bytes`, empty ones included; no empty line after the last line end.
QStringList splitTextLines(const QByteArray& bytes);
