/*
 * Builds a fixed row of labels, shows hover and the active letter through colour and font, and
 * turns a left click into labelClicked with the label's index. All mouse handling sits in
 * eventFilter, which is installed on each label, so the labels can stay plain QLabels. A click
 * does not move the bold mark here: that is left to callers of resetBold and setBold.
 */
#include "mainwindow/LetterBar.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {
const QColor kResting(0, 0, 192);
const QColor kHover(255, 255, 255);
} // namespace

LetterBar::LetterBar(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setMouseTracking(true);
    for (int i = 0; i < kCount; ++i) {
        auto* l = new QLabel(this);
        // Only the letters get their text here; labels 0 and 27 stay blank until text is set from
        // outside.
        if (i >= 1 && i <= 26)
            l->setText(QString(QChar('A' + i - 1)));
        l->setObjectName(i == 0 ? QStringLiteral("lblAll")
                                : i == 27 ? QStringLiteral("lblOther") : QStringLiteral("lbl") + l->text());
        l->setAlignment(Qt::AlignCenter);
        // Without tracking, Qt reports moves only while a button is down, and hovering would not
        // colour the label.
        l->setMouseTracking(true);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        m_labels[std::size_t(i)] = l;
        setColor(l, kResting);
    }
}

QString LetterBar::filterValue(int index)
{
    if (index <= 0)
        return QStringLiteral("All");
    if (index >= 27)
        return QStringLiteral("other");
    return QString(QChar('A' + index - 1));
}

int LetterBar::indexOf(const QLabel* label) const
{
    for (int i = 0; i < kCount; ++i)
        if (m_labels[std::size_t(i)] == label)
            return i;
    return -1;
}

void LetterBar::setColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    // Skipping an unchanged colour matters because resetColors runs over all 28 labels on each
    // move over a letter.
    if (p.color(QPalette::WindowText) == color)
        return;
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

void LetterBar::resetColors()
{
    for (QLabel* l : m_labels)
        setColor(l, kResting);
}

void LetterBar::resetBold()
{
    for (int i = 0; i < kCount; ++i)
        setBold(i, false);
}

void LetterBar::setBold(int index, bool bold)
{
    QLabel* l = m_labels[std::size_t(index)];
    QFont f = l->font();
    if (f.bold() == bold)
        return;
    f.setBold(bold);
    l->setFont(f);
}

bool LetterBar::isBold(int index) const
{
    return m_labels[std::size_t(index)]->font().bold();
}

bool LetterBar::eventFilter(QObject* watched, QEvent* event)
{
    auto* l = qobject_cast<QLabel*>(watched);
    const int index = indexOf(l);
    if (index < 0)
        return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        resetColors();
        setColor(l, kHover);
        // The move is the letter's: passed on to the bar beneath, it would reset the colours
        // there as a move over the bar's background does.
        event->accept();
        return true;
    } else if (event->type() == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && l->rect().contains(
                   static_cast<QMouseEvent*>(event)->position().toPoint())) {
        // Qt sends the release to the label that was pressed even when the pointer has left it, so
        // the rectangle test drops a press that was dragged away.
        Q_EMIT labelClicked(index);
    }
    return QFrame::eventFilter(watched, event);
}
