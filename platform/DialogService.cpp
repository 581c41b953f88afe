/*
 * Shows the program's modal questions through one replaceable service object, by default one that
 * opens Qt's own dialogs. The free functions pack their arguments into a request and pass it to
 * whatever service the shared slot holds, so replacing the service redirects later calls made
 * through them. The Qt service turns each request into a widget, blocks until the user answers and
 * maps the answer back to the program's own types, with an empty optional for a cancelled input or
 * file dialog. The dialogs need a running QApplication and belong on its GUI thread.
 */
#include "platform/DialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QScreen>
#include <QSpacerItem>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace platform {

namespace {
// Built on the first call, and returned by reference so that setDialogService can exchange the
// pointer itself.
std::unique_ptr<DialogService>& slot()
{
    static std::unique_ptr<DialogService> service = std::make_unique<QtDialogService>();
    return service;
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

// The reference lasts only as long as the installed service, so fetch it anew rather than keeping
// it across setDialogService.
DialogService& dialogs()
{
    return *slot();
}

// A null argument installs a fresh QtDialogService, so the slot is never left empty for dialogs()
// to dereference. The caller owns the returned service and can pass it back later to restore it.
std::unique_ptr<DialogService> setDialogService(std::unique_ptr<DialogService> service)
{
    std::unique_ptr<DialogService> old = std::move(slot());
    slot() = service ? std::move(service) : std::make_unique<QtDialogService>();
    return old;
}

MsgResult msgBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title, QWidget* parent)
{
    return dialogs().message(MessageRequest{text, title, icon, buttons, {}}, parent);
}

MsgResult msgBox(const QString& text, const QString& detail, MsgIcon icon, const QString& title, QWidget* parent)
{
    return dialogs().message(MessageRequest{text, title, icon, MsgButtons::OK, detail}, parent);
}

QString toQtFilter(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList out;
    // Steps through name and pattern pairs; a last part without a partner is dropped, and an empty
    // filter gives an empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts.at(i);
        const QString patterns = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt takes the patterns from the parentheses, separated by spaces. "Images|*.png;*.jpg"
        // becomes "Images (*.png *.jpg)", while "Images (all)|*.png" loses its old parentheses and
        // becomes "Images (*.png)".
        if (!name.contains(QLatin1Char('(')))
            name += QStringLiteral(" (%1)").arg(patterns);
        else if (!name.contains(patterns))
            name = name.left(name.indexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (%1)").arg(patterns);
        out << name;
    }
    return out.join(QStringLiteral(";;"));
}

int titleBarWidth(const QString& title, const QWidget* window)
{
    // The frame's icon and buttons (close, maximize, minimize) and its margins stand beside
    // the title; the title bar's font is the window manager's, a little larger than ours.
    constexpr int kFrameButtons = 160;
    const QFontMetrics metrics(window ? window->font() : QApplication::font());
    // A title 200 pixels wide gives 200 * 6 / 5 + 160 = 400.
    return metrics.horizontalAdvance(title) * 6 / 5 + kFrameButtons;
}

std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest& request, QWidget* parent)
{
    // The returned pointer owns the box although it may also have a Qt parent, so it must be
    // released before that parent is destroyed.
    auto box = std::make_unique<QMessageBox>(qtIcon(request.icon), request.title, request.text, QMessageBox::NoButton, parent);
    switch (request.buttons) {
    case MsgButtons::OK: box->setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OKCancel: box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box->setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    if (!request.detail.isEmpty())
        box->setDetailedText(request.detail);
    // A short text makes a narrow box whose title the frame cuts ("Konv...endet"): a row
    // of the box's own layout keeps room for the title.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        int width = titleBarWidth(request.title, box.get());
        // At most nine tenths of the screen: 1728 of 1920 pixels. Without a screen the width stays
        // uncapped.
        if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
            width = std::min(width, screen->availableGeometry().width() * 9 / 10);
        const int margins = grid->contentsMargins().left() + grid->contentsMargins().right();
        // The spacer has no height and spans every column in a new last row, so it only forces
        // width. The layout adds its margins itself, hence the subtraction; the grid takes
        // ownership of the item.
        grid->addItem(new QSpacerItem(std::max(0, width - margins), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    }
    return box;
}

MsgResult QtDialogService::message(const MessageRequest& request, QWidget* parent)
{
    const std::unique_ptr<QMessageBox> owned = makeMessageBox(request, parent);
    QMessageBox& box = *owned;
    switch (box.exec()) {
    case QMessageBox::Ok: return MsgResult::OK;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    default: break;
    }
    // Any other result counts as OK when that was the only button, and as Cancel otherwise, even
    // for a YesNo request.
    return request.buttons == MsgButtons::OK ? MsgResult::OK : MsgResult::Cancel;
}

std::optional<QString> QtDialogService::inputText(const QString& prompt, const QString& title, const QString& value,
                                                  QWidget* parent)
{
    // The flag tells a cancelled dialog from an empty text that the user confirmed.
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, value, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtDialogService::openFileName(const FileDialogRequest& r, QWidget* parent)
{
    const QString f = QFileDialog::getOpenFileName(parent, r.title, r.startDir, toQtFilter(r.filter));
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QStringList> QtDialogService::openFileNames(const FileDialogRequest& r, QWidget* parent)
{
    const QStringList f = QFileDialog::getOpenFileNames(parent, r.title, r.startDir, toQtFilter(r.filter));
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> QtDialogService::saveFileName(const FileDialogRequest& r, QWidget* parent)
{
    // Qt takes the folder and the suggested name as one path: "/out" and "a.txt" become
    // "/out/a.txt". Without a folder the name stands alone.
    QString start = r.startDir;
    if (!r.defaultName.isEmpty())
        start = start.isEmpty() ? r.defaultName : start + QLatin1Char('/') + r.defaultName;
    const QString f = QFileDialog::getSaveFileName(parent, r.title, start, toQtFilter(r.filter));
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> QtDialogService::folder(const QString& title, const QString& startDir, QWidget* parent)
{
    const QString d = QFileDialog::getExistingDirectory(parent, title, startDir);
    if (d.isEmpty())
        return std::nullopt;
    return d;
}

// The dialog works on the caller's printer directly, so accepted settings are found there
// afterwards.
bool QtDialogService::setupPrinter(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace platform
