#pragma once
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Edits the standard scan folder that scans take without asking.
class frmScanpath : public QDialog {
    Q_OBJECT
public:
    explicit frmScanpath(QWidget* owner);

    QLabel* Label2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QCheckBox* chkScanPath = nullptr;
    QLineEdit* txtScanpath = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdBrowse_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    void done(int result) override;

private:
    void Form_Load();
};

// Shows the window modal over `owner` (from the Options menu); it is gone when this returns.
void showScanpathWindow(QWidget* owner);
