// The recorder upgrade page's checks as the user meets them: a typed archive name is refused, the image
// the chooser unpacked from a family archive passes, and typing over it drops the archive again. The
// user declines the last question, so nothing leaves this computer.
#include "nvr/ui/NvrUpgradePanel.h"
#include "widgets/ui/DeviceTable.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

ZvNvrCtrl recorder(int index)
{
    ZvNvrCtrl nvr;
    nvr.setMac(QStringLiteral("AA:BB:CC:03:00:0%1").arg(index));
    nvr.setIpv4Address(QStringLiteral("198.18.0.%1").arg(100 + index));
    nvr.setSoftware(QStringLiteral("72.0.3 build 240101"));
    nvr.setActiveStatus(1);
    return nvr;
}

// The page with its recorders checked, recording every question and declining each.
struct DecliningPage
{
    NvrUpgradePanel panel{[] { return NvrLogin{QStringLiteral("admin"), QStringLiteral("pw")}; }};
    QStringList asked;

    explicit DecliningPage(int recorders)
    {
        panel.setAsker([this](MessageTipBox::Kind, const QString&, const QString& text) {
            asked << text;
            return false;
        });
        for (int i = 1; i <= recorders; ++i)
            panel.insertItem(recorder(i));
        panel.table()->onSelectAllCheckBoxClicked(true);
    }
};

TEST(NvrUpgradePanel, TypedArchivesAreRefusedAndTheChoosersImagePasses)
{
    DecliningPage page(2);
    NvrUpgradePanel& panel = page.panel;

    QTest::keyClicks(panel.pathField(), QStringLiteral("/firmware/72.1.zip"));
    panel.on_upgradeButton_clicked();
    panel.slot_setBrowseFile(QStringLiteral("/firmware/ZVFImage_nvr.bin"),
                             QStringLiteral("/firmware/72.1.zip"));
    panel.on_upgradeButton_clicked();
    QTest::keyClick(panel.pathField(), Qt::Key_Backspace);
    panel.on_upgradeButton_clicked();

    EXPECT_EQ(page.asked, (QStringList{QStringLiteral("File name is invalid."),
                                       QStringLiteral("2 devices have been selected.\n"
                                                      "Confirm the upgrade for the selected devices?"),
                                       QStringLiteral("File name is invalid.")}));
    EXPECT_FALSE(panel.run().isRunning());
}

// A download from the online catalogue is a family archive: the page unpacks it as the chooser does and
// keeps the archive's name for the family check; a damaged one is refused with the chooser's message.
TEST(NvrUpgradePanel, DownloadedArchivesAreUnpackedLikeChosenOnes)
{
    QTemporaryDir dir;
    QProcess python;
    python.setWorkingDirectory(dir.path());
    // Made by Python's zipfile, outside the code under test.
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import zipfile\n"
                                              "with zipfile.ZipFile('72.1.zip', 'w') as z:\n"
                                              "    z.writestr('ZVFImage_72.1.bin', b'image')\n"
                                              "open('broken.zip', 'wb').write(b'PK not an archive')\n")});
    ASSERT_TRUE(python.waitForFinished(30000) && python.exitCode() == 0);

    DecliningPage page(1);
    NvrUpgradePanel& panel = page.panel;

    panel.setDownloadedFirmware(QDir(dir.path()).filePath(QStringLiteral("72.1.zip")));
    EXPECT_EQ(panel.pathField()->text(), QDir(dir.path()).filePath(QStringLiteral("ZVFImage_72.1.bin")));
    panel.on_upgradeButton_clicked();
    panel.setDownloadedFirmware(QDir(dir.path()).filePath(QStringLiteral("broken.zip")));
    EXPECT_EQ(page.asked, (QStringList{QStringLiteral("1 devices have been selected.\n"
                                                      "Confirm the upgrade for the selected devices?"),
                                       QStringLiteral("Failed to unzip file.")}));
}

} // namespace
