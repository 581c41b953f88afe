#pragma once
#include <QDialog>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The category list editor: lists, creates, renames and deletes categories. Modal over the
// main window; closing it rebuilds the tree.
class frmEditTree : public QDialog {
    Q_OBJECT
public:
    // `rebuildTree` runs when the window closes.
    frmEditTree(QWidget* owner, std::function<void()> rebuildTree);

    QFrame* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* lstCategories = nullptr;
    QLineEdit* txtEdit = nullptr;
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdOK = nullptr;

    // Edit state on the selected list entry (nothing happens without one).
    void cmdEdit_Click();
    // New state: an empty name box.
    void cmdNew_Click();
    void cmdSave_Click();
    void cmdDelete_Click();
    void cmdOK_Click();
    // Selects the list entry with exactly this name; false when there is none.
    bool selectCategory(const QString& name);

    bool editMode() const { return EditMode; }
    bool newMode() const { return NewMode; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void LoadCategories();
    void lstCategories_Click();
    void lstCategories_MouseDown();
    // False when the typed character is dropped.
    bool txtEdit_KeyPress(int ascii);
    // Drops from an edit of the name box what could not have been typed.
    void txtEdit_Edited(const QString& text);
    void browseState();
    // The selected list entry (-1, "" when none).
    int selectedRow() const;
    QString selectedName() const;
    void inputState();

    std::function<void()> m_rebuildTree;
    bool EditMode = false;
    bool NewMode = false;
    qint64 m_editId = 0;     // the category a save in edit state renames
    QString m_editName;      // its name when the edit began
    bool m_unloaded = false;
    QString m_boxText; // the name box's text before the edit under way
};
