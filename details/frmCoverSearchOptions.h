#pragma once
#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Edits the address template of the online cover search.
class frmCoverSearchOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmCoverSearchOptions(QWidget* owner);

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtSearchString = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();

private:
    void Form_Load();
};

// Shows the window modal over `owner`; it is gone when this returns.
void showCoverSearchOptions(QWidget* owner);
