/*
 * Looks up the program's texts by number and opens help pages in the chosen language. GetResString
 * reads the language setting on each call and stores it in the global state; ShowHelp picks its
 * page by that stored value without reading the setting first. Widgets given a topic through
 * setHelpTopic get a filter that turns F1 into a ShowHelp call. The language components are kept
 * in a cache shared by all lookups.
 */
#include "core/Resources.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/TextIds.h"
#include "platform/DialogService.h"
#include "platform/LanguageComponent.h"
#include "platform/Opener.h"
#include "platform/SpecialFolders.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>
#include <memory>

namespace {
// A component stays loaded once created; each lookup asks it afresh.
const platform::LanguageComponent& component(const QString& name)
{
    static QHash<QString, std::shared_ptr<platform::LanguageComponent>> loaded;
    auto it = loaded.find(name);
    if (it == loaded.end()) {
        QString why;
        // A failed creation throws before anything is stored, so the next lookup tries again.
        std::shared_ptr<platform::LanguageComponent> c = platform::LanguageComponent::create(name, &why);
        if (!c)
            throw AppError(ErrNo::CannotCreateComponent,
                           QStringLiteral("Cannot create the component %1.clsResources: %2").arg(name, why),
                           QStringLiteral("GetResString"));
        it = loaded.insert(name, std::move(c));
    }
    return *it.value();
}

class HelpKeyFilter final : public QObject {
public:
    HelpKeyFilter(QObject* parent, QString topic) : QObject(parent), m_topic(std::move(topic)) { }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Installed on each widget with a topic: the focused one sees F1 first, a widget
        // without a topic lets the key travel up to its parent's topic.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
            event->accept();
            ShowHelp(m_topic);
            return true;
        }
        return false;
    }

private:
    QString m_topic;
};
} // namespace

QString GetResString(int id)
{
    G().Language = readSetting(Setting::Language);
    QString name;
    if (G().Language == QLatin1String("GER"))
        name = QStringLiteral("VellomarGER");
    else if (G().Language == QLatin1String("ENG"))
        name = QStringLiteral("VellomarENG");
    else
        return QStringLiteral("Error : No Local Data");
    const std::optional<QString> text = component(name).GetResourceString(id);
    // A negative number has its sign where the blank would be: "Not found: 12", but "Not
    // found:-3".
    if (!text)
        return QStringLiteral("Not found:") + (id >= 0 ? QStringLiteral(" ") : QString()) + QString::number(id);
    return *text;
}

QString helpFileFor(const QString& language, const QString& topic)
{
    QString folder;
    if (language == QLatin1String("GER"))
        folder = QStringLiteral("help");
    else if (language == QLatin1String("ENG"))
        folder = QStringLiteral("helpE");
    else
        return {};
    // For "ENG" the topic "a\b.htm" ends as "helpE/a/b.htm" below the program folder.
    QString page = topic.isEmpty() ? HelpTopic::Start : topic;
    page.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(platform::programFolder()).filePath(folder + QLatin1Char('/') + page);
}

void ShowHelp(const QString& topic)
{
    const QString file = helpFileFor(G().Language, topic);
    // An unsupported language or an absent page ends quietly; only a page that exists but cannot
    // be opened brings a message.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    // No browser on the desktop: said, not silence.
    if (!platform::opener().open(file))
        platform::msgBox(GetResString(TextId::NoProgramToOpen), platform::MsgIcon::Exclamation,
                         platform::MsgButtons::OK, GetResString(TextId::CannotOpen), QApplication::activeWindow());
}

void setHelpTopic(QWidget* widget, const QString& topic)
{
    if (!widget)
        return;
    widget->setProperty("vellomarHelpTopic", topic);
    // The widget owns the filter, which lives as long as it does. Qt asks the filter installed
    // last first, and that one consumes F1, so after a second call the newer topic wins.
    widget->installEventFilter(new HelpKeyFilter(widget, topic));
}
