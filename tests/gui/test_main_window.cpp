#include "app/AppConfig.h"
#include "app/Language.h"
#include "app/ui/KestrixTools.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(MainWindow, LanguageSwitchRetranslatesAtOnce)
{
    QTemporaryDir dir;
    TestSupport::writeFile(dir.filePath(QStringLiteral("de.lng")),
                           "[LANGUAGE]\nLanguage=Deutsch\nLangID=1031\n[PROMPT]\n32788=Menü\n");
    setLanguageDirectory(dir.path());

    KestrixTools window(FeatureFlags{});
    auto* menuButton = window.findChild<QPushButton*>(QStringLiteral("menuPushButton"));
    ASSERT_NE(menuButton, nullptr);
    EXPECT_EQ(menuButton->toolTip(), QStringLiteral("Menu"));

    QAction* deutsch = nullptr;
    for (QAction* action : menuButton->menu()->actions().first()->menu()->actions()) {
        if (action->text() == QStringLiteral("Deutsch"))
            deutsch = action;
    }
    ASSERT_NE(deutsch, nullptr);
    deutsch->trigger();
    EXPECT_EQ(menuButton->toolTip(), QStringLiteral("Menü"));
    EXPECT_EQ(storedLanguageId(), 1031);
    setLanguageDirectory(QString());
}

TEST(ResourceBundle, CarriesBuiltInConfigurationAndStyle)
{
    const AppConfig config = AppConfig::load();
    EXPECT_EQ(config.version, QStringLiteral("V2.3.0.3"));
    EXPECT_EQ(config.compileMode, 0);
    EXPECT_EQ(config.featureLevel, 0);
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/qss/zv_qss")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/Main/restore")));
}
