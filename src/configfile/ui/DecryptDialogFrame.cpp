/*
 * Builds the frameless frame shared by the decryption dialogs: a title bar with a close button
 * above a body widget, whose layout subclasses fill and then close with the row from
 * addActionButtons. The title bar's event filter drags the window. setBusy is the single switch
 * for a running decryption: it disables the body and the close button and makes reject() do
 * nothing, so a subclass has to call setBusy(false) when its job finishes.
 */
#include "configfile/ui/DecryptDialogFrame.h"

#include "base/Language.h"
#include "configfile/DecryptResult.h"
#include "widgets/ui/MessageTipBox.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

DecryptDialogFrame::DecryptDialogFrame(const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setModal(true);
    setWindowTitle(title);

    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("decryptTitleBar"));
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    // The filter in eventFilter turns presses and moves on this bar into dragging the frameless
    // window.
    m_titleBar->installEventFilter(this);
    auto* titleLayout = new QHBoxLayout(m_titleBar);
    titleLayout->setContentsMargins(12, 4, 4, 4);
    auto* titleLabel = new QLabel(title, m_titleBar);
    titleLabel->setObjectName(QStringLiteral("decryptTitleLabel"));
    titleLayout->addWidget(titleLabel);
    titleLayout->addStretch();
    m_closeButton = new QPushButton(QIcon(QStringLiteral(":/Main/close")), QString(), m_titleBar);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setToolTip(langText(102012, QStringLiteral("Close")));
    // Kept out of the Tab order so keyboard focus stays among the body's controls.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    connect(m_closeButton, &QPushButton::clicked, this, &DecryptDialogFrame::reject);
    titleLayout->addWidget(m_closeButton);

    m_bodyWidget = new QWidget(this);
    m_body = new QVBoxLayout(m_bodyWidget);
    m_body->setContentsMargins(20, 16, 20, 16);
    m_body->setSpacing(12);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    outer->addWidget(m_titleBar);
    outer->addWidget(m_bodyWidget, 1);
}

void DecryptDialogFrame::reject()
{
    // While busy, the close button, Cancel and Escape all do nothing and sig_closeDlg is not
    // emitted.
    if (m_busy)
        return;
    emit sig_closeDlg();
    QDialog::reject();
}

DecryptDialogFrame::ActionButtons DecryptDialogFrame::addActionButtons()
{
    ActionButtons buttons;
    buttons.decryption = new QPushButton(langText(90075, QStringLiteral("Decryption")), this);
    buttons.decryption->setObjectName(QStringLiteral("decryptionButton"));
    buttons.decryption->setDefault(true);
    buttons.cancel = new QPushButton(langText(76001, QStringLiteral("Cancel")), this);
    buttons.cancel->setObjectName(QStringLiteral("cancelButton"));
    // Cancel never becomes the default, so Enter triggers Decryption.
    buttons.cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(buttons.decryption);
    row->addWidget(buttons.cancel);
    m_body->addLayout(row);
    return buttons;
}

void DecryptDialogFrame::setBusy(bool busy)
{
    m_busy = busy;
    // Disabling the body widget disables every child control at once, the action buttons included.
    m_bodyWidget->setEnabled(!busy);
    m_closeButton->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void DecryptDialogFrame::showWarning(int textId, const QString& defaultText)
{
    MessageTipBox::error(this, langText(100013, QStringLiteral("Warning")), langText(textId, defaultText));
}

void DecryptDialogFrame::showTextDecryptResult(int code)
{
    // Any code other than DecryptOk and DecryptWrongPassword, whatever its value, shows the
    // generic failure text.
    if (code == DecryptOk)
        MessageTipBox::information(this, langText(100013, QStringLiteral("Warning")),
                                   langText(90054, QStringLiteral("Decrypt successfully.")));
    else if (code == DecryptWrongPassword)
        showWarning(90055, QStringLiteral("Incorrect password."));
    else
        showWarning(90056, QStringLiteral("Decrypt failed, please try again."));
}

bool DecryptDialogFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Only the title bar is handled here; other watched objects go to QDialog untouched.
    if (watched != m_titleBar)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // Offset of the cursor from the window's top-left corner: a press at global (500,300)
            // on a window at (450,280) stores (50,20).
            m_dragOffset = mouse->globalPos() - frameGeometry().topLeft();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            // Moving to cursor minus offset keeps the grabbed point under the cursor: the cursor
            // at (600,400) places the window at (550,380).
            move(static_cast<QMouseEvent*>(event)->globalPos() - m_dragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // Release is not consumed, and a release of any button ends the drag.
        m_dragging = false;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
