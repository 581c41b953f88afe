/*
 * Paints two small widgets and turns their mouse events into signals. Both remember a left press
 * in m_leftDown and emit Click only if the left button is then released inside the widget, so
 * dragging off cancels it. The picture button also reports presses, moves and releases, whichever
 * button caused them.
 */
#include "ui/PictureButton.h"

#include "ui/ImageLists.h"

#include <QMouseEvent>
#include <QPainter>

// The image list is borrowed and read again at each paint, so it must outlive the button.
PictureButton::PictureButton(const ImageList* images, const QString& plainKey, QWidget* parent)
    : QWidget(parent), m_images(images), m_key(plainKey)
{
    // Without tracking, Qt sends moves only while a button is held, and plain hovering would emit
    // no MouseMove.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
}

void PictureButton::setPicture(const QString& key)
{
    if (key == m_key)
        return;
    m_key = key;
    update();
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_images->icon(m_key).paint(&p, rect());
}

void PictureButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_leftDown = true;
    Q_EMIT MouseDown();
}

void PictureButton::mouseMoveEvent(QMouseEvent*)
{
    Q_EMIT MouseMove();
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before the flag is cleared below, since the click depends on it.
    const bool click = m_leftDown && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_leftDown = false;
    Q_EMIT MouseUp();
    if (click)
        Q_EMIT Click();
}

LabelButton::LabelButton(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void LabelButton::setText(const QString& text)
{
    m_text = text;
    // The size hint follows the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize LabelButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text) + 2, fm.height()};
}

void LabelButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

void LabelButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_leftDown = true;
}

void LabelButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_leftDown && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_leftDown = false;
    if (click)
        Q_EMIT Click();
}
