// Scans a folder into a database and reports each progress step on stdout, so a test can
// kill it in the middle of the walk; at 40 % it waits for a line on its input.
#include <QApplication>
#include <cstdio>

#include "core/Globals.h"
#include "core/TagObject.h"
#include "platform/Database.h"
#include "support/TestSupport.h"
#include "scanner/ScanRun.h"
#include "ScanFixture.h"

namespace {
class PrintingHost final : public ScanHost {
public:
    QWidget* ownerWindow() override { return nullptr; }
    void setPanelText(const QString&, const QString&) override { }
    void setProgressValue(int) override { }
    void setCaption(const QString& caption) override
    {
        std::printf("%s\n", qPrintable(caption));
        std::fflush(stdout);
        // From 40 % on, the walk holds still until the test ends it (or closes our input): the
        // writer commits what it was handed, and the kill lands in the middle of the scan
        // however fast the scan runs.
        if (!m_held && caption.startsWith(QLatin1String("Vellomar - ")) && caption.endsWith(QLatin1String(" %"))
            && caption.mid(11).chopped(2).toInt() >= 40) {
            m_held = true;
            for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
            }
        }
    }
    void SetControlsState(int) override { }
    void emptyFileList() override { }
    void FillDriveCombo() override { }
    void FillAlbumCombo() override { }
    void LoadDatabase(const QString&) override { }
    ScanOptions scanOptions() const override { return {}; }
    ScanState& scanState() override { return m_state; }

private:
    bool m_held = false;
    ScanState m_state;
};
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const StoreOwner programStore;
    if (argc != 3)
        return 2;
    if (!testsupport::openDatabase(QString::fromLocal8Bit(argv[1])))
        return 3;
    G().ScanLog = false;
    ScanRun::setMessageInterval(0);
    testsupport::DialogScript dialogs;
    dialogs->textAnswers.push_back(QString::fromLocal8Bit(argv[2]));
    PrintingHost host;
    runScanCommand(host);
    std::printf("done\n");
    return 0;
}
