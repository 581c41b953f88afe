#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;
class QPrinter;

class QMessageBox;

namespace platform {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel };
enum class MsgResult { OK, Cancel, Yes, No };

struct MessageRequest {
    QString text;
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::OK;
    QString detail; // shown on request below the text (a tool's own words)
};

struct FileDialogRequest {
    QString title;
    QString startDir;
    QString filter;      // "Name (*.ext)|*.ext|..." as the texts give it
    QString defaultName; // save dialogs
};

// Every modal question of the program goes through here, so a test can answer it.
class DialogService {
public:
    virtual ~DialogService() = default;
    virtual MsgResult message(const MessageRequest& request, QWidget* parent = nullptr) = 0;
    virtual std::optional<QString> inputText(const QString& prompt, const QString& title, const QString& value,
                                             QWidget* parent = nullptr) = 0;
    virtual std::optional<QString> openFileName(const FileDialogRequest& request, QWidget* parent = nullptr) = 0;
    virtual std::optional<QStringList> openFileNames(const FileDialogRequest& request, QWidget* parent = nullptr) = 0;
    virtual std::optional<QString> saveFileName(const FileDialogRequest& request, QWidget* parent = nullptr) = 0;
    virtual std::optional<QString> folder(const QString& title, const QString& startDir, QWidget* parent = nullptr) = 0;
    // Lets the user set up the printer; false when cancelled.
    virtual bool setupPrinter(QPrinter& printer, QWidget* parent = nullptr) = 0;
};

// The real dialogs.
// The message box QtDialogService shows for `request`, not yet shown: wide enough for
// its whole title beside the window frame's buttons, and never wider than the screen.
std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest& request, QWidget* parent);
// The width a window needs for its title bar to show `title` whole.
int titleBarWidth(const QString& title, const QWidget* window);

class QtDialogService final : public DialogService {
public:
    MsgResult message(const MessageRequest& request, QWidget* parent) override;
    std::optional<QString> inputText(const QString& prompt, const QString& title, const QString& value,
                                     QWidget* parent) override;
    std::optional<QString> openFileName(const FileDialogRequest& request, QWidget* parent) override;
    std::optional<QStringList> openFileNames(const FileDialogRequest& request, QWidget* parent) override;
    std::optional<QString> saveFileName(const FileDialogRequest& request, QWidget* parent) override;
    std::optional<QString> folder(const QString& title, const QString& startDir, QWidget* parent) override;
    bool setupPrinter(QPrinter& printer, QWidget* parent) override;
};

// "Text (*.a)|*.a|Other (*.b)|*.b" -> "Text (*.a);;Other (*.b)"
QString toQtFilter(const QString& pipeFilter);

DialogService& dialogs();
// Replaces the service (tests); returns the previous one.
std::unique_ptr<DialogService> setDialogService(std::unique_ptr<DialogService> service);

// Shorthand for the common message box.
MsgResult msgBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title, QWidget* parent = nullptr);
// The same with a detail the user can unfold.
MsgResult msgBox(const QString& text, const QString& detail, MsgIcon icon, const QString& title,
                 QWidget* parent = nullptr);

} // namespace platform
