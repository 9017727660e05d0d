#pragma once

#include <QString>
#include <QWidget>

// A child widget with the object name the style sheet and the tests find it by.
template <class Widget> Widget* namedWidget(QWidget* parent, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
