#pragma once
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// Switches the scan reminder on or off and chooses how often it comes.
class frmRemind : public QDialog {
    Q_OBJECT
public:
    explicit frmRemind(QWidget* owner);

    QCheckBox* chkRemind = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* optDaily = nullptr;
    QRadioButton* optWeekly = nullptr;
    QRadioButton* optMonthly = nullptr;
    QRadioButton* optYearly = nullptr;
    QLabel* lblDate = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();

    // The letter of the first chosen period ("d", "w", "m", "y"), empty when none is chosen.
    QString selectedPeriod() const;

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
};

// Shows the window modal over `owner` (from the Options menu); it is gone when this returns.
void showRemindWindow(QWidget* owner);
