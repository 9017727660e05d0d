/*
 * Builds the main menu's language, filter-mode and view submenus plus single actions, turning each
 * choice into signals for the window. All texts start empty and are filled by retranslate, which
 * the constructor calls last. setViewIndex and setFilterMode only move check marks, since
 * setChecked does not emit triggered, so the window can show its state without the menu
 * re-emitting choices.
 */
#include "app/ui/MainMenu.h"

#include "app/ui/LanguageMenu.h"
#include "base/Language.h"

#include <QActionGroup>

namespace {
// The order here is the view index used by viewSize, the view actions and setViewIndex.
const QSize kViewSizes[] = {{1280, 768}, {1280, 1024}, {1440, 900}, {1920, 1080}};
}

QSize MainMenu::viewSize(int index)
{
    // Index 3 gives 1920 by 1080; anything outside 0 to 3 returns an invalid size.
    return index >= 0 && index < 4 ? kViewSizes[index] : QSize();
}

MainMenu::MainMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("MainMenu"));
    m_languageMenu = addMenu(QString());
    m_language = new Language(this);
    m_language->buildLanguageMenu(m_languageMenu, this, &MainMenu::onLanguageChosen);
    // The current language is found by comparing display names; with no match no language is
    // checked.
    for (QAction* action : m_language->group()->actions()) {
        if (action->text() == currentLanguageName())
            action->setChecked(true);
    }

    m_filterMenu = addMenu(QString());
    // An action group is exclusive by default; mode 0 and 1 correspond to the "On" and "Off" texts
    // set in retranslate.
    m_filterGroup = new QActionGroup(this);
    for (int mode = 0; mode < 2; ++mode) {
        QAction* action = m_filterMenu->addAction(QString());
        action->setCheckable(true);
        m_filterGroup->addAction(action);
        m_filterActions << action;
        connect(action, &QAction::triggered, this, [this, mode] { emit setNetFilter(mode); });
    }

    m_viewMenu = addMenu(QString());
    m_viewGroup = new QActionGroup(this);
    for (int index = 0; index < 4; ++index) {
        const QSize size = kViewSizes[index];
        // Sizes such as "1440*900" are not translated, so retranslate leaves these labels alone.
        QAction* action = m_viewMenu->addAction(QStringLiteral("%1*%2").arg(size.width()).arg(size.height()));
        action->setCheckable(true);
        m_viewGroup->addAction(action);
        m_viewActions << action;
        // One choice emits three signals in this order: the index, the size, then the index again
        // as viewChanged.
        connect(action, &QAction::triggered, this, [this, index, size] {
            emit showViewRes(index);
            emit changeView(size.width(), size.height());
            emit viewChanged(index);
        });
    }

    m_decryptAction = addAction(QString());
    connect(m_decryptAction, &QAction::triggered, this, &MainMenu::decryptFileRequested);
    m_firmwareAction = addAction(QString());
    connect(m_firmwareAction, &QAction::triggered, this, &MainMenu::firmwareCatalogueRequested);
    m_versionAction = addAction(QString());
    connect(m_versionAction, &QAction::triggered, this, &MainMenu::checkVersionRequested);
    addSeparator();
    m_aboutAction = addAction(QString());
    connect(m_aboutAction, &QAction::triggered, this, &MainMenu::showAboutUs);
    retranslate();
}

void MainMenu::onLanguageChosen()
{
    // sender is null when the slot is called directly instead of through a signal, so nothing
    // changes then.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    // The language is selected before the signals go out, so receivers that retranslate read the
    // new language.
    selectLanguageByName(action->text());
    emit languageChanged(action->text());
    emit changeLanguage();
}

void MainMenu::setViewIndex(int index)
{
    // Each action is checked only when its position equals index; sizes follow kViewSizes order.
    for (int i = 0; i < m_viewActions.size(); ++i)
        m_viewActions[i]->setChecked(i == index);
}

void MainMenu::setFilterMode(int mode)
{
    for (int i = 0; i < m_filterActions.size(); ++i)
        m_filterActions[i]->setChecked(i == mode);
}

void MainMenu::retranslate()
{
    m_languageMenu->setTitle(langText(32774, QStringLiteral("Language")));
    m_filterMenu->setTitle(langText(990161, QStringLiteral("Filter Mode")));
    // Index 0 must read "On" and index 1 "Off" to match the modes the actions emit.
    m_filterActions[0]->setText(langText(990162, QStringLiteral("On")));
    m_filterActions[1]->setText(langText(990163, QStringLiteral("Off")));
    m_viewMenu->setTitle(langText(990164, QStringLiteral("View")));
    m_decryptAction->setText(langText(90074, QStringLiteral("File Decryption")));
    m_firmwareAction->setText(langText(990700, QStringLiteral("Online Firmware")));
    m_versionAction->setText(langText(990709, QStringLiteral("Check for Updates")));
    m_aboutAction->setText(langText(990165, QStringLiteral("About")));
}
