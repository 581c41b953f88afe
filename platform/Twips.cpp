/*
 * Converts lengths between twips and pixels, separately for each axis. Every conversion goes
 * through twips per pixel, which is 1440 divided by the logical DPI of the reference widget's
 * screen, or of the primary screen when there is none.
 */
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace platform {

namespace {
QScreen* screenOf(const QWidget* reference)
{
    if (reference && reference->screen())
        return reference->screen();
    return QGuiApplication::primaryScreen();
}

double dpiX(const QWidget* reference)
{
    const QScreen* s = screenOf(reference);
    const double dpi = s ? s->logicalDotsPerInchX() : 96.0;
    // The DPI is a divisor later on, so zero or less is replaced by 96.
    return dpi > 0 ? dpi : 96.0;
}

double dpiY(const QWidget* reference)
{
    const QScreen* s = screenOf(reference);
    const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}
} // namespace

double twipsPerPixelX(const QWidget* reference) { return 1440.0 / dpiX(reference); }
double twipsPerPixelY(const QWidget* reference) { return 1440.0 / dpiY(reference); }
// Rounds to the nearest pixel: at 96 dpi, 10 twips are 0.67 and become 1.
int twipsToPixelsX(double twips, const QWidget* reference) { return int(std::lround(twips / twipsPerPixelX(reference))); }
int twipsToPixelsY(double twips, const QWidget* reference) { return int(std::lround(twips / twipsPerPixelY(reference))); }
double pixelsToTwipsX(int pixels, const QWidget* reference) { return pixels * twipsPerPixelX(reference); }
double pixelsToTwipsY(int pixels, const QWidget* reference) { return pixels * twipsPerPixelY(reference); }

} // namespace platform
