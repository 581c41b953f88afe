#pragma once
// How the details window writes a file's facts.
#include <QString>
#include <QtGlobal>

// "02:05 min": minutes with at least two digits, seconds with two.
QString lengthText(qint64 seconds);
// Bytes as megabytes with two decimals in the user's number format, followed by " MB".
QString sizeText(qint64 bytes);
