#pragma once
#include <QObject>
#include <functional>

#include "core/Registry.h"

class LetterBar;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The controls above the file list that choose what it shows: search box and button,
// the two "where to search" boxes, the drive, genre and album lists, the letter bar.
// Each change that should show another list calls `reload` (the window's LoadDatabase
// with an empty File_id list).
class FilterControls : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QLineEdit* txtSearch = nullptr;
        QPushButton* cmdSearch = nullptr;
        QCheckBox* chkInterpret = nullptr;
        QCheckBox* chkTitle = nullptr;
        QComboBox* cboDrive = nullptr;
        QComboBox* cboGenre = nullptr;
        QComboBox* cboAlbum = nullptr;
        LetterBar* letterBar = nullptr; // may be null
    };

    FilterControls(const Widgets& widgets, std::function<void()> reload, QObject* parent = nullptr);

    // Refill one list from the store and select its entry 0, which reloads the file
    // list unless G().SuppressReload is set.
    void FillDriveCombo();
    void FillGenreCombo();
    void FillAlbumCombo();

    void cmdSearch_Click();
    void chkInterpret_Click();
    void chkTitle_Click();
    // A letter label: 0 "All", 1..26 "A".."Z", 27 "other".
    void letterClicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void comboClicked();
    void searchBoxClicked(QCheckBox* box, QCheckBox* other, const Setting::Key& setting);
    void selectFirstEntry(QComboBox* combo);

    Widgets m_w;
    std::function<void()> m_reload;
};

// The fixed names of the placeholder album in both languages: the album list puts
// it first whatever language stored it.
namespace filterlists {
bool isPlaceholderAlbum(const QString& name);
}
