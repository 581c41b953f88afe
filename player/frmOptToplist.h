#pragma once
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The number of chart rows (FileCountTopList) and the reset of every play count.
class frmOptToplist : public QDialog {
    Q_OBJECT
public:
    explicit frmOptToplist(QWidget* owner);

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtFileCount = nullptr;
    QCheckBox* chkResetStatistik = nullptr;
    QPushButton* cmdOK = nullptr;

    void cmdOK_Click();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// Shows the options modal over `owner`.
void showToplistOptions(QWidget* owner);
