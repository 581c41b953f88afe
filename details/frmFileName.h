#pragma once
#include <QDialog>

class FileRowsHost;
class QGroupBox;
class QLineEdit;
class QPushButton;

// Renames the file of one file-list row, on disk and in the database.
class frmFileName : public QDialog {
    Q_OBJECT
public:
    frmFileName(FileRowsHost& host, QWidget* owner);

    QGroupBox* Frame1 = nullptr;
    QLineEdit* txtFileName = nullptr;
    QPushButton* cmdReplaceUnderscore = nullptr;
    QPushButton* cmdChangeUmlaute = nullptr;
    QPushButton* cmdRemoveBrakets = nullptr;
    QPushButton* cmdRemoveNumbers = nullptr;
    QPushButton* cmsSave = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdReplaceUnderscore_Click();
    void cmdChangeUmlaute_Click();
    void cmdRemoveBrakets_Click();
    void cmdRemoveNumbers_Click();
    void cmsSave_Click();
    void cmdCancel_Click();

    int row() const { return m_row; }
    QString oldName() const { return m_oldName; }
    QString oldExtension() const { return m_oldExtension; }

    void done(int result) override;

private:
    void Form_Load();
    void InitFromSelection();
    QString GetSelectedFolder() const;

    FileRowsHost& m_host;
    int m_row = 0;
    QString m_oldName;
    QString m_oldExtension;
};

// Shows the window modal over the host's window; it is gone when this returns.
void showFileNameWindow(FileRowsHost& host);
