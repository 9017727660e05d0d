#pragma once

#include <QAction>
#include <QList>
#include <QObject>

class QActionGroup;
class QWidget;

// Holds the exclusive group of language actions offered by the main menu. Destroying it deletes
// every language action and then the group.
class Language final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Language)

public:
    explicit Language(QObject* parent = nullptr);
    ~Language() override;

    // One checkable action per installed language file with a non-empty name, added to widget and
    // connected to receiver's slot. Records the stored or system language identifier.
    template <typename Receiver>
    void buildLanguageMenu(QWidget* widget, Receiver* receiver, void (Receiver::*slot)())
    {
        for (QAction* action : createActions(widget))
            connect(action, &QAction::triggered, receiver, slot);
    }

    QActionGroup* group() const { return m_group; }

private:
    QList<QAction*> createActions(QWidget* widget);

    QActionGroup* m_group = nullptr;
};
