/*
 * Draws the player's button pictures with vector shapes at whatever size is asked for, so no image
 * files are loaded here. The two list builders pair names with icons; each icon owns a PaintedIcon
 * that remembers only a glyph and a look. When Qt asks for a picture, the engine maps the target
 * rectangle onto a 16 by 16 square and paintGlyph draws the frame and the symbol in the colours of
 * the look. The names in the lists are the keys by which pictures are added, so they must match
 * what users of the lists ask for.
 */
#include "ui/ButtonPictures.h"

#include "ui/ImageLists.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace ButtonPictures {

namespace {
struct Colours {
    QColor background;
    QColor border;
    QColor glyph;
};

Colours coloursOf(Look look)
{
    switch (look) {
    case Look::Hover:
        return {QColor(214, 230, 252), QColor(110, 154, 222), QColor(28, 98, 206)};
    case Look::Pressed:
        return {QColor(156, 190, 238), QColor(38, 86, 168), QColor(16, 56, 136)};
    // Plain leaves the switch and takes the colours below it, as would a value outside the
    // enumeration.
    case Look::Plain:
        break;
    }
    return {Qt::transparent, Qt::transparent, QColor(62, 66, 76)};
}

QPainterPath triangle(QPointF a, QPointF b, QPointF c)
{
    QPainterPath p;
    p.moveTo(a);
    p.lineTo(b);
    p.lineTo(c);
    p.closeSubpath();
    return p;
}

// Draws one picture into a 16 by 16 square of logical units.
void paintGlyph(QPainter& g, Glyph glyph, Look look)
{
    const Colours c = coloursOf(look);
    g.setRenderHint(QPainter::Antialiasing);
    if (look != Look::Plain) {
        g.setPen(QPen(c.border, 1.0));
        g.setBrush(c.background);
        // The outline is one unit wide and centred on its path, so an inset of 0.5 makes it fill
        // the outermost unit of the square without being clipped.
        g.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    }
    // The shift comes after the frame is drawn, so only the symbol moves and looks pushed in. It
    // is not undone here; the restore() in PaintedIcon::paint does that.
    if (look == Look::Pressed)
        g.translate(0.6, 0.6);
    // Clears the frame's pen, which would otherwise outline the symbol and make it thicker.
    g.setPen(Qt::NoPen);
    g.setBrush(c.glyph);
    switch (glyph) {
    case Glyph::Play:
        g.drawPath(triangle({5, 3.5}, {12.5, 8}, {5, 12.5}));
        break;
    case Glyph::Pause:
        g.drawRect(QRectF(4.5, 3.5, 2.6, 9));
        g.drawRect(QRectF(8.9, 3.5, 2.6, 9));
        break;
    case Glyph::Stop:
        g.drawRect(QRectF(4, 4, 8, 8));
        break;
    case Glyph::Last:
        g.drawRect(QRectF(3.5, 4, 1.8, 8));
        g.drawPath(triangle({12.5, 4}, {6, 8}, {12.5, 12}));
        break;
    case Glyph::Next:
        g.drawPath(triangle({3.5, 4}, {10, 8}, {3.5, 12}));
        g.drawRect(QRectF(10.7, 4, 1.8, 8));
        break;
    case Glyph::Minimize:
        g.drawRect(QRectF(4, 10.5, 8, 2));
        break;
    case Glyph::MainDialog:
        g.setPen(QPen(c.glyph, 1.2));
        g.setBrush(Qt::NoBrush);
        g.drawRect(QRectF(3, 3.6, 10, 8.8));
        g.setPen(Qt::NoPen);
        g.setBrush(c.glyph);
        g.drawRect(QRectF(3, 3.6, 10, 2.6));
        break;
    // The braces give pen its own scope; without them the default label-style jumps to any case
    // added after it would cross its initialisation and not compile.
    case Glyph::PlayRandom: {
        g.drawPath(triangle({3.5, 2.5}, {10, 6.5}, {3.5, 10.5}));
        QPen pen(c.glyph, 1.3);
        pen.setCapStyle(Qt::RoundCap);
        g.setPen(pen);
        g.drawLine(QPointF(7.5, 10), QPointF(12.5, 14));
        g.drawLine(QPointF(7.5, 14), QPointF(12.5, 10));
        g.setPen(Qt::NoPen);
        g.drawPath(triangle({14, 9}, {14, 12}, {11.2, 9.2}));
        g.drawPath(triangle({14, 15}, {14, 12}, {11.2, 14.8}));
        break;
    }
    }
}

class PaintedIcon final : public QIconEngine {
public:
    PaintedIcon(Glyph glyph, Look look) : m_glyph(glyph), m_look(look) { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The shift, scale, opacity and brushes set below must not leak into whatever the caller
        // draws next with the same painter.
        painter->save();
        painter->translate(rect.topLeft());
        // Width and height are scaled separately, so a rectangle that is not square stretches the
        // picture. At 32 by 32 each unit covers two pixels.
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.35);
        paintGlyph(*painter, m_glyph, m_look);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new QPixmap has undefined content, and the plain look paints no background, so it must
        // be cleared first.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new PaintedIcon(m_glyph, m_look); }
    QString key() const override { return QStringLiteral("VellomarPainted"); }

private:
    Glyph m_glyph;
    Look m_look;
};
} // namespace

QIcon icon(Glyph glyph, Look look)
{
    // QIcon takes ownership of the engine, so it is not deleted here.
    return QIcon(new PaintedIcon(glyph, look));
}

ImageList playerImages()
{
    const std::pair<const char*, Glyph> words[] = {{"last", Glyph::Last},   {"next", Glyph::Next},
                                                   {"pause", Glyph::Pause}, {"play", Glyph::Play},
                                                   {"stop", Glyph::Stop},   {"minimize", Glyph::Minimize},
                                                   {"maindialog", Glyph::MainDialog}};
    ImageList l;
    for (const auto& [word, glyph] : words) {
        // Each word gives three keys: play, playblue and playdown for the plain, hover and pressed
        // looks.
        const QString w = QString::fromLatin1(word);
        l.add(w, icon(glyph, Look::Plain));
        l.add(w + QStringLiteral("blue"), icon(glyph, Look::Hover));
        l.add(w + QStringLiteral("down"), icon(glyph, Look::Pressed));
    }
    return l;
}

ImageList mainWindowPlayImages()
{
    ImageList l;
    l.add(QStringLiteral("Play"), icon(Glyph::Play, Look::Plain));
    // Green in the key does not choose a colour; the look does, and Hover is drawn in the same
    // blue as in playerImages.
    l.add(QStringLiteral("PlayGreen"), icon(Glyph::Play, Look::Hover));
    l.add(QStringLiteral("PlayGreenDown"), icon(Glyph::Play, Look::Pressed));
    l.add(QStringLiteral("PlayR"), icon(Glyph::PlayRandom, Look::Plain));
    l.add(QStringLiteral("PlayRGreen"), icon(Glyph::PlayRandom, Look::Hover));
    l.add(QStringLiteral("PlayRGreenDown"), icon(Glyph::PlayRandom, Look::Pressed));
    return l;
}

} // namespace ButtonPictures
