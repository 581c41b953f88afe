#pragma once
#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// What the chart window needs of the program around it.
struct ChartHost {
    // The main window's file list in id-list mode (failures are the caller's to report).
    std::function<void(const QString& fileIdList)> loadDatabase;
    // Plays one file in the program's own player; false when it could not. Unset while
    // the program has no player window: the file then goes to the desktop's program.
    std::function<bool(const QString& path)> playInPlayer;
};

// N files of the collection, most played first or newest first (the flag ChartModeTop).
// A double-click plays a row's file and counts the play.
class frmChart : public QWidget {
    Q_OBJECT
public:
    frmChart(QWidget* owner, ChartHost host);
    ~frmChart() override;

    // The number of rows a FileCountTopList text asks for: the number at its start (0 without
    // one), rounded half to even, kept within 0..32767.
    static int rowCountFromSetting(const QString& text);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QTableWidget* grdChart = nullptr;
    QPushButton* cmdShowInList = nullptr;

    // Path of each filled row by its row index as text ("0", "1", ...).
    QHash<QString, QString> colChartFiles;
    int ChartRowCount = 0;
    QString ChartFileIds;
    int ChartSelectedRow = 0;

    void FillChart();
    void grdChart_DblClick();
    void cmdShowInList_Click();
    // Hands one file to the desktop's program; false when the file is gone or no program
    // took it (the user was told).
    bool OpenChartFile(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    ChartHost m_host;
};
