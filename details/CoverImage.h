#pragma once
#include <QLabel>
#include <QPixmap>

// One cover slot's picture: shown whole and scaled with its aspect kept, a drop target for
// files from the file manager, and a drag source for the file it stands for.
class CoverImage : public QLabel {
    Q_OBJECT
public:
    explicit CoverImage(QWidget* parent = nullptr);
    // False (and the picture unchanged) when the file is no picture Qt can load.
    bool loadPicture(const QString& path);
    void clearPicture();
    // Shows no picture but the path of a missing file.
    void showMissing(const QString& path);
    bool hasPicture() const { return !m_picture.isNull(); }

Q_SIGNALS:
    void filesDropped(const QStringList& files);
    void doubleClicked();
    void dragStarted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void showScaled();
    QPixmap m_picture;
    QPoint m_pressPos;
    bool m_pressed = false;
};
