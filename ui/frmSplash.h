#pragma once
#include <QDialog>
#include <QTimer>

class QLabel;

// Product name, maker and version while start-up finishes; closes itself after four
// seconds, on a click or a key.
class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* owner);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* picture = nullptr;
    QTimer Timer1;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Timer1_Timer();
};

// Shows the splash window over `owner` (one instance, closed by itself).
void showSplash(QWidget* owner);
// Closes it if it is open (the scan reminder does before it asks).
void closeSplash();
// The open splash window, or null.
frmSplash* splashWindow();

// "major.minor.revision" of the program.
QString programVersionText();
// The first letter of the product name and the maker's mark, drawn at the given size.
QPixmap productLetterPixmap(int size);
QPixmap makerLogoPixmap(int width, int height);
