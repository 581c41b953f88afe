/*
 * Keeps the loaded picture at full size and shows a scaled copy, made anew at every resize. Drops
 * and mouse actions only become signals; what happens to the files is up to the receiver. A press
 * stores its position, and moves are measured against it until a drag begins.
 */
#include "details/CoverImage.h"
#include "platform/DropAction.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImageReader>
#include <QMimeData>
#include <QMouseEvent>

CoverImage::CoverImage(QWidget* parent) : QLabel(parent)
{
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Box);
    setWordWrap(true);
    // A label with a pixmap asks for at least the pixmap's size; without this the layout could not
    // make it smaller than the picture shown.
    setMinimumSize(1, 1);
}

bool CoverImage::loadPicture(const QString& path)
{
    QImageReader reader(path);
    // Turns the picture as its orientation entry says.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    m_picture = QPixmap::fromImage(image);
    // Must come before showScaled(): setting a text removes the label's pixmap.
    setText(QString());
    setToolTip(path);
    showScaled();
    return true;
}

void CoverImage::clearPicture()
{
    m_picture = QPixmap();
    setPixmap(QPixmap());
    setText(QString());
    setToolTip(QString());
}

void CoverImage::showMissing(const QString& path)
{
    clearPicture();
    setText(path);
    setToolTip(path);
}

void CoverImage::showScaled()
{
    if (m_picture.isNull())
        return;
    // Scaled from the full picture, not from the copy shown, so repeated resizing does not blur
    // it.
    setPixmap(m_picture.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void CoverImage::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showScaled();
}

void CoverImage::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        platform::acceptAsCopy(*event);
}

void CoverImage::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        platform::acceptAsCopy(*event);
}

void CoverImage::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    if (files.isEmpty())
        return;
    platform::acceptAsCopy(*event);
    Q_EMIT filesDropped(files);
}

void CoverImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double-click arrives here, so moving on with the button held starts no
    // drag.
    m_pressed = false;
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}

void CoverImage::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_pressPos = event->position().toPoint();
    QLabel::mousePressEvent(event);
}

void CoverImage::mouseMoveEvent(QMouseEvent* event)
{
    // No release handler resets m_pressed, hence the look at the buttons held now.
    if (m_pressed && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the signal, so one press starts one drag at most.
        m_pressed = false;
        Q_EMIT dragStarted();
    }
    QLabel::mouseMoveEvent(event);
}
