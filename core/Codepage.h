#pragma once
#include <QByteArray>
#include <QString>

// Windows-1252, the code page of ID3v1 fields and of the old text files.
QByteArray toWindows1252(const QString& text, char unmappable = '?');
QString fromWindows1252(const QByteArray& bytes);
// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252.
QString decodeUtf8OrWindows1252(const QByteArray& bytes);
