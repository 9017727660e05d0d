#include "nvr/ui/NvrMainPanel.h"

#include "base/Language.h"
#include "base/PageNames.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

NvrMainPanel::NvrMainPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NvrMainPanel"));
    m_stack = new QStackedWidget(this);
    for (int index = 0; index <= 5; ++index) {
        auto* label = new QLabel(m_stack);
        label->setObjectName(QStringLiteral("pagePlaceholder"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        m_pages.insert(index, label);
        m_stack->addWidget(label);
    }
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_stack);
    retranslate();
}

void NvrMainPanel::retranslate()
{
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        if (auto* label = qobject_cast<QLabel*>(it.value()))
            label->setText(langText(990154, QStringLiteral("The %1 page is not part of this version yet."))
                               .arg(nvrPageName(it.key())));
    }
}

void NvrMainPanel::setCurrentPage(int nIndex)
{
    QWidget* page = m_pages.value(nIndex);
    if (!page || nIndex == m_currentPage)
        return;
    m_currentPage = nIndex;
    m_stack->setCurrentWidget(page);
}

void NvrMainPanel::on_searchTextChanged(const QString& sSearch)
{
    m_search = sSearch;
}

void NvrMainPanel::on_passwordChanged(const QString& passwd)
{
    m_password = passwd;
}

void NvrMainPanel::on_userChanged(const QString& user)
{
    m_user = user;
}
