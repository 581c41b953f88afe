#pragma once
#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

#include "ui/ImageLists.h"

namespace brantag {
class ID3v2;
}

class DetailsHost;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The details and tag editor of one file of the file list. It keeps the file it was opened
// for (path and File_id) and works on that file until it closes, whatever the list shows meanwhile.
class frmDetails : public QDialog {
    Q_OBJECT
public:
    frmDetails(DetailsHost& host, QWidget* owner);
    ~frmDetails() override;
    // The ogg comment tool the window runs: Debian's vorbiscomment unless another is put in its place.
    void setCommentProgram(const QString& program) { m_commentProgram = program; }

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QGroupBox* Frame6 = nullptr;
    QLabel* Label[17] = {}; // Label[1] .. Label[16]
    QLineEdit* txtPath = nullptr;
    QLineEdit* txtInterpret = nullptr;
    QLineEdit* txtTitle = nullptr;
    QLineEdit* txtAlbum = nullptr;
    QLineEdit* txtGenre = nullptr;
    QComboBox* cboGenre = nullptr;
    QLineEdit* txtSize = nullptr;
    QLineEdit* txtQuality = nullptr;
    QLineEdit* txtLength = nullptr;
    QLineEdit* txtFrequency = nullptr;
    QLineEdit* txtMode = nullptr;
    QLineEdit* txtLayer = nullptr;
    QLineEdit* txtVersion = nullptr;
    QLineEdit* txtYear = nullptr;
    QLineEdit* txtLanguage = nullptr;
    QLineEdit* txtPublisher = nullptr;
    QPlainTextEdit* txtComment = nullptr;
    QLabel* lblCover = nullptr;
    QToolButton* cmdPlay = nullptr;
    QRadioButton* optID3V1 = nullptr;
    QRadioButton* optID3V2 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The file the window shows.
    QString filePath() const { return m_path; }
    qint64 fileId() const { return m_fileId; }
    QString FileExtension;
    qint16 FileGenre = 255;
    // What tells that another program changed the file.
    struct FileStamp {
        qint64 size = 0;
        qint64 modified = 0;
        bool operator==(const FileStamp&) const = default;
    };

    // 1 view, 2 edit; other values change nothing.
    void SetEditMode(int mode);
    void LoadDetails();
    void LoadGenreCombo();
    int editMode() const { return m_mode; }

    void cmdEdit_Click();
    void cmdCancel_Click();
    void cmdOK_Click();
    void cmdSave_Click();
    void optID3V1_Click();
    void optID3V2_Click();
    void lblCover_Click();
    void cmdPlay_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void buildWidgets();
    // A size that fits the available screen with the window's frame, within the layout's minimum.
    void fitToScreen();
    void loadMp3OrWav();
    void loadOgg();
    bool applySize();
    int chosenGenreId() const;
    void showPlayPicture(const QString& key);
    // Steps of the save; false when the save stops (the user was told why).
    bool writeFileTags();
    // The fields and the file as the window loaded (or last saved) them.
    void rememberLoaded();
    bool fileChangedSinceLoaded() const;
    // Offers to load the changed file again instead of saving; true when nothing may be written.
    bool refuseChangedFile();
    bool writeOggComments();
    bool writeID3v2Tag();
    bool updateDatabase();
    void showListAgain();

    DetailsHost& m_host;
    // The window's own tag object: a scan or the player reading files meanwhile leaves its frames alone.
    std::shared_ptr<brantag::ID3v2> m_tag;
    QString m_commentProgram; // the ogg comment tool
    QString m_path;
    qint64 m_fileId = 0;
    int m_row = 0;
    // The list row shown again after a save: the loaded row, one less when a reload took the last row.
    int m_listRow = 0;
    int m_mode = 1;
    bool m_hasID3v1 = false;
    bool m_hasID3v2 = false;
    bool m_hasNoTag = false;
    int m_storedGenreId = 255;
    struct LoadedState {
        QString title, artist, album, genre, year, comment;
        std::optional<FileStamp> stamp;
    };
    LoadedState m_loaded;
    // Fields whose text the file (an ogg) did not give: as loaded they count as empty.
    QList<const QWidget*> m_notInFile;
    // The genre text shown before the ID3v1 list covered it, given back on a return to ID3v2.
    QString m_genreBeforeList;
    bool m_genreChosen = false;
    ImageList m_playImages;
};

// The details window of a list: one open at a time.
class DetailsWindowSlot {
public:
    // Shows a details window for the list's current row, or brings the open one forward.
    frmDetails* show(DetailsHost& host);
    // The open details window, or null.
    frmDetails* open() const { return m_window.data(); }

private:
    QPointer<frmDetails> m_window;
};
