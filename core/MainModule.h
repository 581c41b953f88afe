#pragma once
#include <QString>
#include <QStringList>

#include "platform/ProcessRunner.h"

// Special folder identifier of the user's documents folder.
inline constexpr int CSIDL_PERSONAL = 5;

// The path of a special folder (5: documents), or " - not defined - " when there is none.
QString GetSpecialFolderPath(int folderId);
// The program's private temporary folder, with or without its trailing "/"; empty on failure.
QString GetTempDir(bool keepTrailingSlash);
// Runs a program with its arguments (never through a shell) and waits for it, at most
// `timeoutMs`; the exit code as text, "-1" when it could not start or was ended.
QString RunAndWait(const QString& program, const QStringList& arguments, int timeoutMs = 120000);
// Opens a web address in the desktop's browser ("http://" is put in front of a bare host).
bool OpenURL(const QString& address);
// A random number in [low, high) or, rounded, in low..high.
float RndEx(qint32 low, qint32 high, bool rounding, bool doRandomize);
// Gives RndEx's generator a fixed start, so a run of draws can be repeated.
void SeedRandom(quint32 seed);
// Umlauts turned into the characters whose Windows-1252 bytes are their code-page-850 codes.
QString UmlautsToOem(QString& text);
// The part before the first NUL; raises an error when there is none.
QString CutAtNul(const QString& text);
// NULs removed, then leading and trailing blanks trimmed.
QString StripNulChars(const QString& text);
// The text after the last "/".
QString GetFileNameFromPath(const QString& path);
QString SqlQuote(const QString& text);
QString SqlUnquote(const QString& text);
// "file17pos3" -> "17"; raises an error when the key has no "pos".
QString GetFileCategoryIdFromKey(const QString& key);
