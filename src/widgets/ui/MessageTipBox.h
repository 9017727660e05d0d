#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The program's modal message box: a title, a text, an icon kind and one or two buttons.
class MessageTipBox final : public QDialog
{
    Q_OBJECT

public:
    enum class Kind
    {
        Info,
        Question,
        Error
    };

    MessageTipBox(Kind kind, const QString& title, const QString& text, bool withCancel,
                  QWidget* parent = nullptr);

    // Shows the box modally; true when the user confirmed.
    static bool information(QWidget* parent, const QString& title, const QString& text);
    static bool question(QWidget* parent, const QString& title, const QString& text);
    static bool error(QWidget* parent, const QString& title, const QString& text);

    QString text() const;

private:
    QLabel* m_text = nullptr;
};
