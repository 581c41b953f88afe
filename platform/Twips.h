#pragma once

class QWidget;

namespace platform {

// Window measures are kept in twips (1/1440 inch) as the settings store them;
// the screen's logical DPI turns them into pixels (15 twips a pixel at 96 dpi).
double twipsPerPixelX(const QWidget* reference = nullptr);
double twipsPerPixelY(const QWidget* reference = nullptr);
int twipsToPixelsX(double twips, const QWidget* reference = nullptr);
int twipsToPixelsY(double twips, const QWidget* reference = nullptr);
double pixelsToTwipsX(int pixels, const QWidget* reference = nullptr);
double pixelsToTwipsY(int pixels, const QWidget* reference = nullptr);

} // namespace platform
