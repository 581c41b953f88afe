#pragma once
#include <QDialog>

class FileRowsHost;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// Gives new names to the files of several selected file-list rows at once.
class frmFilesName : public QDialog {
    Q_OBJECT
public:
    frmFilesName(FileRowsHost& host, QWidget* owner);

    QGroupBox* Frame1 = nullptr;
    QListWidget* lstFileNames = nullptr; // entry text: the file name; data: the row
    QLineEdit* txtChangeName = nullptr;
    QPushButton* cmdChangeName = nullptr;
    QPushButton* cmdReplaceUnderscore = nullptr;
    QPushButton* cmdChangeUmlauts = nullptr;
    QPushButton* cmdRemoveBrakets = nullptr;
    QPushButton* cmdRemoveNumbers = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;

    void lstFileNames_Click();
    void cmdChangeName_Click();
    void cmdReplaceUnderscore_Click();
    void cmdChangeUmlauts_Click();
    void cmdRemoveBrakets_Click();
    void cmdRemoveNumbers_Click();
    void cmdSave_Click();
    void cmdCancel_Click();

    QString rememberedExtension() const { return m_extension; }

    void done(int result) override;

private:
    void Form_Load();
    void FillFileList();
    QString GetFolder(int row) const;
    void applyToAll(QString (*rule)(const QString&));
    void selectEntry(int index);
    // "Name ändern" works on the selected entry: without one it is off.
    void updateChangeButton();

    FileRowsHost& m_host;
    QString m_extension;
};

// Shows the window modal over the host's window; it is gone when this returns.
void showFilesNameWindow(FileRowsHost& host);
