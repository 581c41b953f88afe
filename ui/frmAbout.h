#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// Product name, version, release date and maker; starts the system information program.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner);

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

    void StartSysInfo();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The system information program of the desktop, or empty when it has none.
QString findSystemInfoProgram();
