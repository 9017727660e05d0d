// The recorder upgrade page's checks as the user meets them: a typed archive name is refused, the image
// the chooser unpacked from a family archive passes, and typing over it drops the archive again. The
// user declines the last question, so nothing leaves this computer.
#include "nvr/ui/NvrUpgradePanel.h"
#include "widgets/ui/DeviceTable.h"

#include <QLineEdit>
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

TEST(NvrUpgradePanel, TypedArchivesAreRefusedAndTheChoosersImagePasses)
{
    NvrUpgradePanel panel([] { return NvrLogin{QStringLiteral("admin"), QStringLiteral("pw")}; });
    QStringList asked;
    panel.setAsker([&](MessageTipBox::Kind, const QString&, const QString& text) {
        asked << text;
        return false;
    });
    panel.insertItem(recorder(1));
    panel.insertItem(recorder(2));
    panel.table()->onSelectAllCheckBoxClicked(true);

    QTest::keyClicks(panel.pathField(), QStringLiteral("/firmware/72.1.zip"));
    panel.on_upgradeButton_clicked();
    panel.slot_setBrowseFile(QStringLiteral("/firmware/ZVFImage_nvr.bin"),
                             QStringLiteral("/firmware/72.1.zip"));
    panel.on_upgradeButton_clicked();
    QTest::keyClick(panel.pathField(), Qt::Key_Backspace);
    panel.on_upgradeButton_clicked();

    EXPECT_EQ(asked, (QStringList{QStringLiteral("File name is invalid."),
                                  QStringLiteral("2 devices have been selected.\n"
                                                 "Confirm the upgrade for the selected devices?"),
                                  QStringLiteral("File name is invalid.")}));
    EXPECT_FALSE(panel.run().isRunning());
}

} // namespace
