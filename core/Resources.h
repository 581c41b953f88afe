#pragma once
#include <QObject>
#include <QString>

class QWidget;

// The interface text of a number in the current language.
QString GetResString(int id);
// Opens a help topic ("HTML\player.html") of the current language's help, or its start page.
void ShowHelp(const QString& topic);

// F1 on the widget (and its children that do not have a topic of their own) opens `topic`.
void setHelpTopic(QWidget* widget, const QString& topic);

namespace HelpTopic {
inline const QString Start = QStringLiteral("HTML\\start.html");
inline const QString MainDialog = QStringLiteral("HTML\\maindialoque.html");
inline const QString FileWindow = QStringLiteral("HTML\\filewindow.html");
inline const QString Tree = QStringLiteral("HTML\\tree.html");
inline const QString Player = QStringLiteral("HTML\\player.html");
inline const QString CoverAdministration = QStringLiteral("HTML\\coveradministration.html");
inline const QString CoverSearch = QStringLiteral("HTML\\coversearch.html");
inline const QString Details = QStringLiteral("HTML\\details.html");
inline const QString EditFileNames = QStringLiteral("HTML\\editfilenames.html");
inline const QString EditTree = QStringLiteral("HTML\\edittree.html");
inline const QString ConvertOptions = QStringLiteral("HTML\\convertoptions.html");
inline const QString Toplists = QStringLiteral("HTML\\toplists.html");
inline const QString RandomPlayOptions = QStringLiteral("HTML\\randomplayoptions.html");
inline const QString ScanReminder = QStringLiteral("HTML\\scanreminder.html");
inline const QString ScanLog = QStringLiteral("HTML\\scanlog.html");
inline const QString ScanPath = QStringLiteral("HTML\\scanpath.html");
} // namespace HelpTopic

// The file a topic opens for a language ("GER" or "ENG"); empty for any other language.
QString helpFileFor(const QString& language, const QString& topic);
