/*
 * Builds the navigation column: one list of checkable, mutually exclusive buttons per page, held
 * in a stack whose index equals the page number. Each button carries its page and sub-page as
 * properties and as the arguments of subPageClicked. The entries of all three lists share one
 * m_entries list, which entry, markSubPage and retranslate search. showPage switches the list and
 * heading, retranslate renames every button and widens the column to fit, and focus and key events
 * are passed on as signals.
 */
#include "app/ui/MainLeftWidget.h"

#include "base/Language.h"
#include "base/PageNames.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Maps a page and sub-page to an icon resource; pairs outside the tables fall back to "other", so
// page 0 sub-page 10 gives ":/Main/nav_other" while page 1 sub-page 3 gives ":/Main/nav_status".
QString iconOf(int page, int subPage)
{
    static const char* ipc[] = {"network", "settings", "preview", "upgrade", "log", "oem", "macsn"};
    static const char* nvr[] = {"network", "settings", "upgrade", "status", "oem", "macsn"};
    static const char* calculator[] = {"ipc", "nvr", "disk"};
    const char* name = "other";
    if (page == 0 && subPage >= 0 && subPage <= 6)
        name = ipc[subPage];
    else if (page == 1 && subPage >= 0 && subPage <= 5)
        name = nvr[subPage];
    else if (page == 2 && subPage >= 0 && subPage <= 2)
        name = calculator[subPage];
    return QStringLiteral(":/Main/nav_") + QString::fromLatin1(name);
}

// Any page other than 0 or 1 is treated as the calculator page.
QString nameOf(int page, int subPage)
{
    if (page == 0)
        return ipcPageName(subPage);
    if (page == 1)
        return nvrPageName(subPage);
    return calculatorPageName(subPage);
}

// The column's width at start and its floor; kMaxWidth caps how far retranslate may widen it, and
// kSideMargins matches the layout's left and right margins of 10 each.
constexpr int kDesignWidth = 158;
constexpr int kMaxWidth = 260;
constexpr int kSideMargins = 2 * 10;

} // namespace

MainLeftWidget::MainLeftWidget(const FeatureFlags& flags, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainLeftWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::ClickFocus);
    setFixedWidth(kDesignWidth);

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("navHeading"));
    // Lists are added in page order so that the stack index equals the page number, which showPage
    // relies on.
    m_lists = new QStackedWidget(this);
    // The factory pages (configuration files, MAC and serial numbers) and the diagnostic pages appear
    // only with the flags that ask for them; the rest is always there.
    m_lists->addWidget(buildPageList(0, {{0, true},
                                         {1, true},
                                         {2, true},
                                         {3, true},
                                         {4, true},
                                         {5, flags.zvcfg},
                                         {6, flags.levelAbove0},
                                         {10, flags.zvlog}}));
    m_lists->addWidget(buildPageList(
        1, {{0, true}, {1, true}, {2, true}, {3, true}, {4, flags.zvcfg}, {5, flags.levelAbove0}}));
    m_lists->addWidget(buildPageList(2, {{0, true}, {1, true}, {2, true}}));

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(10, 18, 10, 18);
    box->setSpacing(10);
    box->addWidget(m_heading);
    box->addWidget(m_lists, 1);
    retranslate();
}

QWidget* MainLeftWidget::buildPageList(int page, const QList<QPair<int, bool>>& subPages)
{
    auto* list = new QWidget(m_lists);
    auto* box = new QVBoxLayout(list);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    for (const auto& choice : subPages) {
        // A false flag creates no button, so entry returns null for that sub-page.
        if (!choice.second)
            continue;
        const int subPage = choice.first;
        auto* button = new QPushButton(QIcon(iconOf(page, subPage)), QString(), list);
        button->setObjectName(QStringLiteral("navButton"));
        button->setCheckable(true);
        // Auto-exclusivity applies among buttons with the same parent, so each page's list keeps
        // its own checked entry.
        button->setAutoExclusive(true);
        button->setIconSize(QSize(20, 20));
        button->setFocusPolicy(Qt::NoFocus);
        button->setProperty("page", page);
        button->setProperty("subPage", subPage);
        connect(button, &QPushButton::clicked, this,
                [this, page, subPage] { emit subPageClicked(page, subPage); });
        m_entries.append({page, subPage, button});
        box->addWidget(button);
    }
    // The stretch keeps the buttons packed at the top of the column.
    box->addStretch();
    // m_entries also holds earlier pages' entries; markSubPage checks sub-page 0 of this page and
    // does nothing when that entry was left out.
    if (!m_entries.isEmpty())
        markSubPage(page, 0);
    return list;
}

QPushButton* MainLeftWidget::entry(int page, int subPage) const
{
    // Linear search across all pages' entries; the lists are short.
    for (const Entry& each : m_entries) {
        if (each.page == page && each.subPage == subPage)
            return each.button;
    }
    return nullptr;
}

void MainLeftWidget::markSubPage(int page, int subPage)
{
    if (QPushButton* button = entry(page, subPage))
        button->setChecked(true);
}

void MainLeftWidget::showPage(int page)
{
    m_page = page;
    // Safe only for pages 0 to 2, the three lists built in the constructor.
    m_lists->setCurrentIndex(page);
    retranslate();
}

void MainLeftWidget::onIpcClicked()
{
    showPage(0);
}

void MainLeftWidget::onNvrClicked()
{
    showPage(1);
}

void MainLeftWidget::onCalculatorClicked()
{
    showPage(2);
}

void MainLeftWidget::retranslate()
{
    const QString headings[] = {langText(990113, QStringLiteral("IP Cameras")),
                                langText(990114, QStringLiteral("Recorders")),
                                langText(990112, QStringLiteral("Calculator"))};
    // m_page indexes this array, so it must stay within 0 to 2.
    m_heading->setText(headings[m_page].toUpper());
    // As wide as the longest name needs in this language (never narrower than the design width), so
    // that no name is cut off.
    int width = kDesignWidth;
    for (const Entry& each : m_entries) {
        each.button->setText(nameOf(each.page, each.subPage));
        width = std::max(width, each.button->sizeHint().width() + kSideMargins);
    }
    setFixedWidth(std::min(width, kMaxWidth));
}

void MainLeftWidget::focusInEvent(QFocusEvent* event)
{
    // The base handler runs first, then the signal tells listeners the column has focus.
    QWidget::focusInEvent(event);
    emit leftHasFocus();
}

void MainLeftWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    emit mainwindowsLostFocus();
}

void MainLeftWidget::keyReleaseEvent(QKeyEvent* event)
{
    // Emitted before the base handler, which ignores the event and so lets it travel on to the
    // parent.
    emit sig_leftKeyRelease(event);
    QWidget::keyReleaseEvent(event);
}
