#pragma once
#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// How many files random play draws: as many as the collection holds, or the number typed.
// Saves CheckedRandomOpt and FileCountRandomPlay, and only through OK.
class frmRandomPlay : public QDialog {
    Q_OBJECT
public:
    explicit frmRandomPlay(QWidget* owner);

    QGroupBox* Frame1 = nullptr;
    QRadioButton* optAllFiles = nullptr;
    QRadioButton* optFileCount = nullptr;
    QLineEdit* txtFileCount = nullptr;
    QPushButton* cmdOK = nullptr;

    void optAllFiles_Click();
    void optFileCount_Click();
    void cmdOK_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
};

// Shows the options modal over `owner`.
void showRandomPlayOptions(QWidget* owner);
