#pragma once
#include <QString>

namespace platform {

// Qt's own texts (standard buttons, file and print dialogs, key names) in the program's
// language: "GER" installs Qt's German translations, any other language removes them.
// False when the language wants a translation that is not installed (Qt's texts stay English).
bool useQtTranslations(const QString& language);

// The folder Qt's translations are read from.
QString qtTranslationsFolder();

} // namespace platform
