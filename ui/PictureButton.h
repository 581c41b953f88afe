#pragma once
#include <QString>
#include <QWidget>

class ImageList;

// A button drawn as a picture taken by key from its window's image list. It reports the
// mouse (down, move, up) and a click; which picture it shows is up to its window.
class PictureButton : public QWidget {
    Q_OBJECT
public:
    PictureButton(const ImageList* images, const QString& plainKey, QWidget* parent);

    void setPicture(const QString& key);
    QString picture() const { return m_key; }
    QSize sizeHint() const override { return {16, 16}; }

Q_SIGNALS:
    void MouseDown();
    void MouseMove();
    void MouseUp();
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const ImageList* m_images;
    QString m_key;
    bool m_leftDown = false;
};

// A label that acts as a button: a hand pointer, a click on release over it.
class LabelButton : public QWidget {
    Q_OBJECT
public:
    explicit LabelButton(QWidget* parent);
    void setText(const QString& text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text;
    bool m_leftDown = false;
};
