#pragma once
#include <QDialog>
#include <QStringList>
#include <functional>

class QLineEdit;
class QPushButton;

// Turns the player's list into a new category: the user types a name, Finish stores the
// category with one entry per stored file of the list, in list order. Modal over the player.
class frmCategoryName : public QDialog {
    Q_OBJECT
public:
    // `files`: the player's list (full paths); `rebuildTree` runs after a category was stored.
    frmCategoryName(QWidget* owner, QStringList files, std::function<void()> rebuildTree);

    QLineEdit* txtCategoryName = nullptr;
    QPushButton* cmdFinish = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Checks and stores; the dialog stays open.
    void cmdFinish_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void placeControls();

    QStringList m_files;
    std::function<void()> m_rebuildTree;
};

// Opens the dialog over `owner` for the list `files`; `reloadTree` (the main window's tree)
// runs after a category was stored.
void showCategoryNameDialog(QWidget* owner, const QStringList& files, std::function<void()> reloadTree);
