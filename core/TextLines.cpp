/*
 * Splits a device's bytes into decoded lines while holding little more than the current line and
 * one block. next() searches the buffer for a line end and calls fill() when the bytes run out;
 * fill() discards what lies before m_pos and appends the next block. Between calls the reader
 * remembers its position, whether a CR was just passed and whether it still stands at the start of
 * the file.
 */
#include "core/TextLines.h"
#include "core/Codepage.h"

#include <QBuffer>
#include <QIODevice>

namespace {
constexpr qint64 kBlock = 64 * 1024;
} // namespace

TextLineReader::TextLineReader(QIODevice& device, qsizetype maxLineBytes) : m_in(device), m_maxLine(maxLineBytes) {}

bool TextLineReader::fill()
{
    if (m_end)
        return false;
    if (m_pos > 0) {
        // The unread bytes move to index 0, so next() may keep a distance from m_pos across this
        // call, but no absolute index.
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + kBlock);
    const qint64 got = m_in.read(m_buffer.data() + had, kBlock);
    // A read error gives -1 and ends the file like a read of 0 bytes; the buffer shrinks back to
    // its old size.
    m_buffer.resize(had + std::max<qint64>(got, 0));
    if (got <= 0)
        m_end = true;
    return got > 0;
}

bool TextLineReader::next(QString& line, bool* tooLong)
{
    if (tooLong)
        *tooLong = false;
    bool overLimit = false;
    qsizetype scanned = 0; // bytes of this line already looked at
    for (;;) {
        // The LF is looked for only now, so a CR that is the last byte of a block needs no reading
        // ahead.
        if (m_afterCr) {
            if (m_pos >= m_buffer.size() && !fill() && m_pos >= m_buffer.size())
                return false;
            if (m_buffer.at(m_pos) == '\n')
                ++m_pos;
            m_afterCr = false;
        }
        if (m_atStart) {
            // A device may deliver fewer than three bytes at a time.
            while (m_buffer.size() - m_pos < 3 && fill()) {
            }
            if (QByteArrayView(m_buffer).sliced(m_pos).startsWith("\xEF\xBB\xBF"))
                m_pos += 3;
            m_atStart = false;
        }
        qsizetype end = -1;
        for (qsizetype i = m_pos + scanned; i < m_buffer.size(); ++i) {
            const char c = m_buffer.at(i);
            if (c == '\r' || c == '\n') {
                end = i;
                break;
            }
        }
        if (end < 0) {
            scanned = m_buffer.size() - m_pos;
            if (m_maxLine >= 0 && scanned > m_maxLine) {
                // Too long to be a line of ours: dropped block by block, memory stays bounded.
                overLimit = true;
                m_pos = m_buffer.size();
                scanned = 0;
            }
            if (fill())
                continue;
            // A line dropped for its length at the end of the file is still reported once.
            if (m_buffer.size() == m_pos && !overLimit)
                return false;
            end = m_buffer.size();
        }
        const QByteArrayView bytes = QByteArrayView(m_buffer).sliced(m_pos, end - m_pos);
        // Catches a long line whose end was in the buffer at once: with a limit of 10, one of 12
        // bytes.
        overLimit = overLimit || (m_maxLine >= 0 && bytes.size() > m_maxLine);
        line = overLimit ? QString() : decodeUtf8OrWindows1252(bytes.toByteArray());
        if (end < m_buffer.size()) {
            m_afterCr = m_buffer.at(end) == '\r';
            m_pos = end + 1;
        } else {
            m_pos = end;
        }
        if (tooLong)
            *tooLong = overLimit;
        return true;
    }
}

QStringList splitTextLines(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TextLineReader reader(buffer);
    QStringList lines;
    QString line;
    // "a\n\nb\n" gives "a", "" and "b".
    while (reader.next(line))
        lines << line;
    return lines;
}
