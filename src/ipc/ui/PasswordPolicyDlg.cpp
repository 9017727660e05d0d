/*
 * Builds a read-only dialog that lists the rules of the Low, Strong and Extreme password levels,
 * each in its own group box. The level passed in is drawn bold and green, and the only button
 * closes the dialog.
 */
#include "ipc/ui/PasswordPolicyDlg.h"

#include "base/Language.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

PasswordPolicyDlg::PasswordPolicyDlg(PasswordPolicy::Level level, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordPolicyDlg"));
    setWindowTitle(langText(990801, QStringLiteral("Password Policy")));
    auto* layout = new QVBoxLayout(this);
    // One box per level in this fixed order; the object name carries the level's integer value,
    // e.g. "policyLevel2" for a level whose value is 2.
    for (PasswordPolicy::Level each :
         {PasswordPolicy::Low, PasswordPolicy::Strong, PasswordPolicy::Extreme}) {
        auto* box = new QGroupBox(PasswordPolicy::levelName(each), this);
        box->setObjectName(QStringLiteral("policyLevel%1").arg(int(each)));
        box->setCheckable(false);
        // Only the matching box gets the highlight style; the others keep the default look.
        if (each == level)
            box->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #2E8B57; }"));
        auto* lines = new QVBoxLayout(box);
        for (const QString& rule : PasswordPolicy::ruleTexts(each)) {
            auto* label = new QLabel(QStringLiteral("\u2022 ") + rule, box);
            // Word wrap keeps long rule texts inside the minimum width set below.
            label->setWordWrap(true);
            lines->addWidget(label);
        }
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(460);
}
