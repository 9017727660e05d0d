/*
 * Builds one exclusive group of language actions on first use and deletes those actions and the
 * group when destroyed; callers connect the returned actions and set the check mark themselves.
 */
#include "app/ui/LanguageMenu.h"

#include "base/Language.h"

#include <QAction>
#include <QActionGroup>
#include <QWidget>

Language::Language(QObject* parent) : QObject(parent) {}

Language::~Language()
{
    if (m_group) {
        qDeleteAll(m_group->actions());
        delete m_group;
    }
}

QList<QAction*> Language::createActions(QWidget* widget)
{
    QList<QAction*> created;
    // A stored identifier of zero counts as none stored, so the system language is used instead
    // and then stored at the end.
    int id = storedLanguageId();
    if (id == 0)
        id = systemLanguageId();
    if (!m_group) {
        m_group = new QActionGroup(nullptr);
        m_group->setExclusive(true);
    }
    for (const LanguageFileInfo& info : installedLanguages()) {
        if (info.name.isEmpty())
            continue;
        auto* action = new QAction(info.name, m_group);
        action->setCheckable(true);
        widget->addAction(action);
        created << action;
    }
    storeLanguageId(id);
    return created;
}
