/*
 * Turns a page object of named groups into a form. Each group gets a bold title, and each value in
 * an object group gets an editor tagged with its group and key: a check box for a bool, a line
 * edit for anything else. values() starts from the object last given to setValues and writes each
 * tagged editor back into it, so groups and keys without an editor pass through unchanged.
 */
#include "IpcSettingGroupPage.h"

#include "base/Language.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Holds the two-item path, group then key, by which values() finds each editor among the page's
// children.
const char* const kEditorProperty = "settingPath";

} // namespace

IpcSettingGroupPage::IpcSettingGroupPage(const QString& page, QWidget* parent) : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("ipcSetting_") + page);
    auto* box = new QVBoxLayout(this);
    m_form = new QFormLayout;
    box->addLayout(m_form);
    m_save = new QPushButton(langText(990945, QStringLiteral("Save Parameters")), this);
    connect(m_save, &QPushButton::clicked, this, &IpcSettingGroupPage::saveRequested);
    box->addWidget(m_save, 0, Qt::AlignRight);
    box->addStretch();
}

void IpcSettingGroupPage::setValues(const QJsonObject& pageObject)
{
    m_read = pageObject;
    // Old rows are removed before new ones are added. removeRow deletes their widgets, so no
    // editor from a previous camera is left for values() to find.
    while (m_form->rowCount() > 0)
        m_form->removeRow(0);
    for (auto group = pageObject.begin(); group != pageObject.end(); ++group) {
        auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(group.key().toHtmlEscaped()), this);
        m_form->addRow(title);
        // A group that is not an object gets a word-wrapped label with its array as compact JSON
        // and no editor. It is only shown, and values() saves it as read.
        if (!group.value().isObject()) {
            auto* shown = new QLabel(
                QString::fromUtf8(QJsonDocument(group.value().toArray()).toJson(QJsonDocument::Compact)),
                this);
            shown->setWordWrap(true);
            m_form->addRow(shown);
            continue;
        }
        const QJsonObject values = group.value().toObject();
        for (auto it = values.begin(); it != values.end(); ++it) {
            QWidget* editor = nullptr;
            if (it.value().isBool()) {
                auto* check = new QCheckBox(this);
                check->setChecked(it.value().toBool());
                editor = check;
            } else {
                auto* edit = new QLineEdit(it.value().toVariant().toString(), this);
                editor = edit;
            }
            editor->setProperty(kEditorProperty, QStringList{group.key(), it.key()});
            m_form->addRow(it.key(), editor);
        }
    }
    // An empty object, such as loadCamera passes while a read is in progress, leaves no rows and
    // disables Save.
    m_save->setEnabled(!pageObject.isEmpty());
}

QJsonObject IpcSettingGroupPage::values() const
{
    QJsonObject page = m_read;
    for (QWidget* editor : findChildren<QWidget*>()) {
        const QStringList path = editor->property(kEditorProperty).toStringList();
        // Title and text labels carry no path and are skipped here.
        if (path.size() != 2)
            continue;
        QJsonObject group = page.value(path[0]).toObject();
        const QJsonValue old = group.value(path[1]);
        if (auto* check = qobject_cast<QCheckBox*>(editor)) {
            group.insert(path[1], check->isChecked());
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // For example, 25 edited to "30" is saved as the number 30. But 25 edited to "abc", or
            // a text field edited to "30", is saved as text.
            bool number = false;
            const double value = edit->text().toDouble(&number);
            // A field that held a number keeps its type when it still holds one.
            group.insert(path[1], old.isDouble() && number ? QJsonValue(value) : QJsonValue(edit->text()));
        }
        page.insert(path[0], group);
    }
    return page;
}
