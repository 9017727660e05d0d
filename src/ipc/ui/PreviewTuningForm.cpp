/*
 * Builds a form of labelled rows, each editing one or two members of a PreviewRecords through a
 * Member accessor. setRecords copies the records and pushes each row's value into its editor with
 * signals blocked, so loading never looks like an edit. A user edit goes through report: the
 * change is applied to the local copy, the enabled state is refreshed, and the same change closure
 * is emitted with the page. Rows are owned through unique_ptr, so the Row references returned by
 * the add functions stay valid as more rows are added. retranslate relabels rows and choices from
 * stored text ids.
 */
#include "PreviewTuningForm.h"

#include "base/Language.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>

PreviewTuningForm::PreviewTuningForm(TuningPage page, QWidget* parent) : QWidget(parent), m_page(page)
{
    m_form = new QFormLayout(this);
    m_form->setContentsMargins(8, 8, 8, 8);
    m_form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// read may be empty, as it is for custom rows; setRecords then leaves that row's editor alone.
PreviewTuningForm::Row& PreviewTuningForm::addRow(int textId, const char* english, QWidget* editor,
                                                  std::function<int(PreviewRecords&)> read)
{
    auto row = std::make_unique<Row>();
    row->label = new QLabel(this);
    row->textId = textId;
    row->english = english;
    row->editor = editor;
    row->read = std::move(read);
    m_form->addRow(row->label, editor);
    m_rows.push_back(std::move(row));
    return *m_rows.back();
}

PreviewTuningForm::Row& PreviewTuningForm::addSlider(int textId, const char* english, const Member& member,
                                                     int minimum, int maximum)
{
    auto* editor = new QWidget(this);
    auto* slider = new QSlider(Qt::Horizontal, editor);
    slider->setRange(minimum, maximum);
    // With tracking off, valueChanged fires only when the slider is released or set, not on every
    // step of a drag.
    slider->setTracking(false);
    auto* number = new QSpinBox(editor);
    number->setRange(minimum, maximum);
    // The spin box reports once editing finishes rather than on every keystroke.
    number->setKeyboardTracking(false);
    auto* line = new QHBoxLayout(editor);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(slider, 1);
    line->addWidget(number);
    Row& row = addRow(textId, english, editor, member);
    row.show = [slider, number](int value) {
        const QSignalBlocker blockSlider(slider);
        const QSignalBlocker blockNumber(number);
        slider->setValue(value);
        number->setValue(value);
    };
    // While dragging only the number follows; the camera hears of the value once it is let go.
    connect(slider, &QSlider::sliderMoved, number, [number](int value) {
        const QSignalBlocker block(number);
        number->setValue(value);
    });
    // Whichever editor changed, both are brought to the value before it is reported, so slider and
    // number never disagree.
    const auto apply = [this, member, show = row.show](int value) {
        show(value);
        report([member, value](PreviewRecords& records) { member(records) = value; });
    };
    connect(slider, &QSlider::valueChanged, this, apply);
    connect(number, QOverload<int>::of(&QSpinBox::valueChanged), this, apply);
    return row;
}

PreviewTuningForm::Row& PreviewTuningForm::addChoice(int textId, const char* english, const Member& member,
                                                     const QVector<Choice>& choices)
{
    auto* combo = new QComboBox(this);
    // The items start without text; retranslate fills them from the choices in the same order.
    for (const Choice& choice : choices)
        combo->addItem(QString(), choice.value);
    Row& row = addRow(textId, english, combo, member);
    row.choices = choices;
    row.show = [combo](int value) {
        const QSignalBlocker block(combo);
        // A value that matches no item makes findData return -1, which leaves the combo with no
        // selection.
        combo->setCurrentIndex(combo->findData(value));
    };
    // activated fires only for user picks, so setting the index in show never reports a change.
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this, member, combo](int index) {
        const int value = combo->itemData(index).toInt();
        report([member, value](PreviewRecords& records) { member(records) = value; });
    });
    return row;
}

PreviewTuningForm::Row& PreviewTuningForm::addRadios(int textId, const char* english, const Member& member,
                                                     const QVector<Choice>& choices)
{
    auto* editor = new QWidget(this);
    auto* line = new QHBoxLayout(editor);
    line->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(editor);
    for (const Choice& choice : choices) {
        auto* button = new QRadioButton(editor);
        // Each button's id is the choice's value, so idClicked directly yields the value to store.
        group->addButton(button, choice.value);
        line->addWidget(button);
    }
    line->addStretch();
    Row& row = addRow(textId, english, editor, member);
    row.choices = choices;
    row.show = [group](int value) {
        const QSignalBlocker block(group);
        if (QAbstractButton* button = group->button(value)) {
            button->setChecked(true);
            return;
        }
        // No button of the value: none is shown checked.
        group->setExclusive(false);
        for (QAbstractButton* button : group->buttons())
            button->setChecked(false);
        group->setExclusive(true);
    };
    connect(group, &QButtonGroup::idClicked, this, [this, member](int value) {
        report([member, value](PreviewRecords& records) { member(records) = value; });
    });
    return row;
}

PreviewTuningForm::Row& PreviewTuningForm::addCheck(int textId, const char* english, const Member& member)
{
    auto* check = new QCheckBox(this);
    Row& row = addRow(textId, english, check, member);
    row.show = [check](int value) {
        const QSignalBlocker block(check);
        check->setChecked(value != 0);
    };
    connect(check, &QCheckBox::clicked, this, [this, member](bool on) {
        // The member is stored as 1 or 0.
        report([member, on](PreviewRecords& records) { member(records) = on ? 1 : 0; });
    });
    return row;
}

PreviewTuningForm::Row& PreviewTuningForm::addTime(int textId, const char* english, const Member& hour,
                                                   const Member& minute)
{
    auto* edit = new QTimeEdit(this);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setKeyboardTracking(false);
    // The editor shows both members as minutes after midnight.
    Row& row = addRow(textId, english, edit, [hour, minute](PreviewRecords& records) {
        // E.g. hour 7 and minute 30 read as 450.
        return hour(records) * 60 + minute(records);
    });
    row.show = [edit](int minutes) {
        const QSignalBlocker block(edit);
        // 450 shows as 07:30; out-of-range parts are clamped, so 1500 minutes shows as 23:00.
        edit->setTime(QTime(qBound(0, minutes / 60, 23), qBound(0, minutes % 60, 59)));
    };
    // timeChanged also fires on setTime, which is why show blocks signals.
    connect(edit, &QTimeEdit::timeChanged, this, [this, hour, minute](const QTime& time) {
        const int h = time.hour();
        const int m = time.minute();
        report([hour, minute, h, m](PreviewRecords& records) {
            hour(records) = h;
            minute(records) = m;
        });
    });
    return row;
}

PreviewTuningForm::Row& PreviewTuningForm::addCustom(int textId, const char* english, int part,
                                                     QWidget* editor)
{
    // Without read or show, setRecords leaves a custom editor alone; part only selects its label
    // text.
    Row& row = addRow(textId, english, editor, {});
    row.part = part;
    return row;
}

void PreviewTuningForm::addWidgetRow(QWidget* widget)
{
    m_form->addRow(widget);
}

void PreviewTuningForm::report(const Change& change)
{
    // The local copy is updated before updateEnabled, so enabled states already reflect the new
    // value.
    change(m_records);
    updateEnabled();
    emit changed(m_page, change);
}

void PreviewTuningForm::setRecords(const PreviewRecords& records)
{
    m_records = records;
    for (const auto& row : m_rows) {
        // Only rows that can both read and show a value are refreshed; other content is handled by
        // showOthers.
        if (row->show && row->read)
            row->show(row->read(m_records));
    }
    showOthers();
    updateEnabled();
}

// The camera info is ignored here.
void PreviewTuningForm::setCameraInfo(const PreviewCameraInfo& /*info*/) {}

void PreviewTuningForm::setRowEnabled(const Row& row, bool enabled)
{
    row.label->setEnabled(enabled);
    row.editor->setEnabled(enabled);
}

void PreviewTuningForm::setRowText(Row& row, int textId, const char* english, int part)
{
    row.textId = textId;
    row.english = english;
    row.part = part;
    // A part of 0 or more picks one entry of a '|' list; a negative part uses the whole text.
    row.label->setText(part >= 0 ? textPart(textId, english, part)
                                 : langText(textId, QString::fromUtf8(english)));
}

void PreviewTuningForm::retranslate()
{
    for (const auto& row : m_rows) {
        setRowText(*row, row->textId, row->english, row->part);
        auto* combo = qobject_cast<QComboBox*>(row->editor);
        // Radio texts are matched to choices by child order, which addRadios keeps the same as the
        // choice order.
        const QList<QRadioButton*> radios = row->editor->findChildren<QRadioButton*>();
        for (int i = 0; i < row->choices.size(); ++i) {
            if (combo)
                combo->setItemText(i, choiceText(row->choices.at(i)));
            else if (i < radios.size())
                radios.at(i)->setText(choiceText(row->choices.at(i)));
        }
    }
}

// If the translation has fewer parts than the English text, the English part is used; e.g. index 5
// of a four-part translation falls back to the English sixth part. An index beyond both lists
// gives an empty string.
QString PreviewTuningForm::textPart(int textId, const char* english, int index)
{
    const QStringList translated = langText(textId, QString::fromUtf8(english)).split(QLatin1Char('|'));
    if (index >= 0 && index < translated.size())
        return translated.at(index);
    return QString::fromUtf8(english).split(QLatin1Char('|')).value(index);
}

QString PreviewTuningForm::choiceText(const Choice& choice)
{
    return choice.part >= 0 ? textPart(choice.textId, choice.english, choice.part)
                            : langText(choice.textId, QString::fromUtf8(choice.english));
}
