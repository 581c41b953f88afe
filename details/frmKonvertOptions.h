#pragma once
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The conversion's seven settings. Every way of closing the window saves them.
class frmKonvertOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmKonvertOptions(QWidget* owner);

    // The bit rates offered, in kbit/s, in the order the list shows them.
    static const QStringList& bitrates();

    QLabel* Label2 = nullptr; // output folder
    QLineEdit* txtTarget = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QLabel* Label1 = nullptr; // bit rate
    QComboBox* cboBitrates = nullptr;
    QRadioButton* optStereo = nullptr;
    QRadioButton* optMono = nullptr;
    QCheckBox* chkCombine = nullptr;
    QCheckBox* chkNoGap = nullptr;
    QCheckBox* chkDelete = nullptr;
    QCheckBox* chkShowKonvert = nullptr;
    QPushButton* cmdOK = nullptr;

    void cmdBrowse_Click();
    void cmdOK_Click();

    void done(int result) override;

private:
    void Form_Load();
    void Form_Unload();
    bool m_saved = false;
};

// Shows the options modal over `owner`; the settings are stored when this returns.
void showKonvertOptions(QWidget* owner);
