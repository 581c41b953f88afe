/*
 * Shows one frameless start-up window at a time, and draws the letter and the maker's mark that
 * other windows can use too. showSplash closes an earlier window, then creates, centres and shows
 * a new one. The timer, a mouse press, a key or closeSplash ends it through close(), after which
 * the window deletes itself. The shared g_splash pointer follows that lifetime, so no code has to
 * reset it.
 */
#include "ui/frmSplash.h"

#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/Twips.h"

namespace {
// Turns null by itself when the window is destroyed. Closing only schedules the deletion, so that
// happens once the event loop has run it.
QPointer<frmSplash> g_splash;
}

QString programVersionText()
{
    // The macro must expand to a string literal, since QStringLiteral builds its text at compile
    // time.
    return QStringLiteral(VELLOMAR_VERSION);
}

QPixmap productLetterPixmap(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.setPen(Qt::NoPen);
    // The proportions scale with the size: at 64 the corner radius is about 10.7 and the letter is
    // 48 pixels high.
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(size * 3 / 4);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("V"));
    return pm;
}

QPixmap makerLogoPixmap(int width, int height)
{
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A stack of three tesserae.
    const QColor colours[] = {QColor(0xc0, 0x39, 0x2b), QColor(0xe6, 0x7e, 0x22), QColor(0x27, 0xae, 0x60)};
    // Whole-number division: a height of 95 gives 31, so the tiles start at y = 2, 33 and 64 and
    // are 27 high. At width 46 the middle one starts at x = 9.2, the others at 4.6.
    const int tile = height / 3;
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colours[i]);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(width * 0.1 + (i % 2) * width * 0.1, i * tile + 2, width * 0.7, tile - 4));
    }
    return pm;
}

frmSplash::frmSplash(QWidget* owner) : QDialog(owner, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    // Closing frees the object, so it must be created with new, never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(platform::twipsToPixelsX(4035), platform::twipsToPixelsY(3435));
    setStyleSheet(QStringLiteral("frmSplash { background: white; border: 1px solid #1f4e79; }"));

    picture = new QLabel(this);
    picture->setPixmap(productLetterPixmap(64));
    Label1 = new QLabel(QStringLiteral("ellomar"), this);
    QFont title(QStringLiteral("Arial"));
    title.setBold(true);
    title.setPointSizeF(14.25);
    Label1->setFont(title);
    Label2 = new QLabel(QStringLiteral("Tessarine"), this);
    lblVersion = new QLabel(this);
    Label3 = new QLabel(this);
    Image1 = new QLabel(this);
    Image1->setPixmap(makerLogoPixmap(46, 95));

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(Label1, 1);
    auto* bottom = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(Label2);
    texts->addWidget(lblVersion);
    texts->addWidget(Label3);
    texts->addStretch();
    bottom->addLayout(texts, 1);
    bottom->addWidget(Image1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addStretch();
    layout->addLayout(bottom);

    // A press on a label reaches the label first; the filter catches it there.
    for (QLabel* l : {Label1, Label2, Label3, lblVersion, Image1, picture})
        l->installEventFilter(this);

    lblVersion->setText(QStringLiteral("v") + programVersionText());
    // The four seconds count from construction, not from the moment the window appears.
    Timer1.setInterval(4000);
    connect(&Timer1, &QTimer::timeout, this, &frmSplash::Timer1_Timer);
    Timer1.start();
}

void frmSplash::Timer1_Timer()
{
    // The timer repeats by default, and the window can outlive close() briefly.
    Timer1.stop();
    close();
}

void frmSplash::mousePressEvent(QMouseEvent*)
{
    close();
}

void frmSplash::keyPressEvent(QKeyEvent*)
{
    close();
}

bool frmSplash::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        close();
        // Swallows the press, so it does not travel on to the window and close it a second time.
        return true;
    }
    return false;
}

void showSplash(QWidget* owner)
{
    if (g_splash)
        g_splash->close();
    g_splash = new frmSplash(owner); // deletes itself on close
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // Moves the top left corner back by half the size: a 300 pixel wide window centred on x =
        // 960 starts at 810. Without a primary screen the position is left to the system.
        g_splash->move(r.center() - QPoint(g_splash->width() / 2, g_splash->height() / 2));
    }
    g_splash->show();
}

void closeSplash()
{
    if (g_splash)
        g_splash->close();
}

frmSplash* splashWindow()
{
    return g_splash.data();
}
