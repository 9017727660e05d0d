/*
 * Builds and runs the program's modal message box. The constructor puts a title label, an icon
 * chosen by kind, a word-wrapped selectable text and an OK button (plus Cancel when asked for)
 * into a fixed-size layout. Each of the three static helpers builds a box on the stack, runs it
 * with exec() and reports whether it ended accepted. OK accepts and Cancel rejects, so closing the
 * box any other way also counts as not confirmed.
 */
#include "widgets/ui/MessageTipBox.h"

#include "base/Language.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MessageTipBox::MessageTipBox(Kind kind, const QString& title, const QString& text, bool withCancel,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("MessageTipBox"));
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(360);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("messageTitle"));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("messageIcon"));
    // Any kind other than Info or Question, Error included, falls through to the error icon.
    const char* iconName = kind == Kind::Info       ? ":/Main/info"
                           : kind == Kind::Question ? ":/Main/question"
                                                    : ":/Main/error";
    icon->setPixmap(QIcon(QString::fromLatin1(iconName)).pixmap(40, 40));

    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("messageText"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* ok = new QPushButton(langText(990814, QStringLiteral("OK")), this);
    ok->setObjectName(QStringLiteral("okButton"));
    // As the default button, OK is the one Enter presses, so Enter confirms.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    if (withCancel) {
        auto* cancel = new QPushButton(langText(76001, QStringLiteral("Cancel")), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(cancel);
    }

    auto* body = new QHBoxLayout;
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addWidget(m_text, 1);

    auto* layout = new QVBoxLayout(this);
    // A window does not grow by itself to the height a wrapped text needs; the box takes its size
    // from its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(titleLabel);
    layout->addLayout(body);
    layout->addLayout(buttons);
}

QString MessageTipBox::text() const
{
    return m_text->text();
}

bool MessageTipBox::information(QWidget* parent, const QString& title, const QString& text)
{
    // information and error show no Cancel button, yet they still return false when the box is
    // closed without pressing OK.
    return MessageTipBox(Kind::Info, title, text, false, parent).exec() == QDialog::Accepted;
}

bool MessageTipBox::question(QWidget* parent, const QString& title, const QString& text)
{
    return MessageTipBox(Kind::Question, title, text, true, parent).exec() == QDialog::Accepted;
}

bool MessageTipBox::error(QWidget* parent, const QString& title, const QString& text)
{
    return MessageTipBox(Kind::Error, title, text, false, parent).exec() == QDialog::Accepted;
}
