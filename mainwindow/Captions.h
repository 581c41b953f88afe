#pragma once
#include <QString>

// The status-bar texts the caption refresh builds from the file list's figures.
namespace captions {

// The numeric value at the start of a text, as a user typed it ("12 x" -> 12, "" -> 0).
double leadingNumber(const QString& text);
// A size in MB with two decimals at most and a point: 1234.5, 45, 45.67.
QString compactMegabytes(double sizeMB);
// "12 Dateien / (45.67 MB)"; text 585 for exactly one file.
QString fileCountPanel(int files, double sizeMB);
QString interpretsPanel(const QString& count);
QString titlesPanel(const QString& count);
QString albumsPanel(const QString& count);
// "Vellomar - letzter scan: <LastScan>"
QString windowTitle();

} // namespace captions
