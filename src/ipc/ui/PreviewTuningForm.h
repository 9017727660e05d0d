#pragma once

#include "ipc/preview/PreviewRecords.h"

#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QFormLayout;
class QLabel;

// The common part of the tuning sub-pages: rows of editors, each bound to one member of the records,
// shown from the records of the camera being tuned and reporting every user change as a change of
// that member, which the panel applies at once to every checked camera.
class PreviewTuningForm : public QWidget
{
    Q_OBJECT

public:
    using Member = std::function<int&(PreviewRecords&)>;
    using Change = std::function<void(PreviewRecords&)>;

    PreviewTuningForm(TuningPage page, QWidget* parent = nullptr);

    TuningPage page() const { return m_page; }
    // The records as edited: the camera's, with the user's changes on top.
    const PreviewRecords& records() const { return m_records; }
    // Shows a camera's records; no change is reported for this.
    void setRecords(const PreviewRecords& records);
    // What the labels and offers depend on (the camera being tuned).
    virtual void setCameraInfo(const PreviewCameraInfo& info);
    virtual void retranslate();

    // One part of a catalogue text that lists several short texts separated by "|" (labels that
    // belong together and are translated together).
    static QString textPart(int textId, const char* english, int index);

signals:
    // A user change of one value, to be applied to every checked camera.
    void changed(TuningPage page, const PreviewTuningForm::Change& change);

protected:
    struct Choice
    {
        int value;
        int textId;
        const char* english;
        int part = -1; // >= 0: this part of a "|"-separated catalogue text
    };
    struct Row
    {
        QLabel* label = nullptr;
        int textId = 0;
        const char* english = nullptr;
        int part = -1; // >= 0: the label is this part of a "|"-separated catalogue text
        QWidget* editor = nullptr;
        std::function<int(PreviewRecords&)> read; // the value the editor shows
        std::function<void(int)> show;            // puts a value into the editor
        QVector<Choice> choices;                  // of a choice row
    };

    // Rows in the order they appear. Sliders report on release, not on every step of a drag.
    Row& addSlider(int textId, const char* english, const Member& member, int minimum, int maximum);
    Row& addChoice(int textId, const char* english, const Member& member, const QVector<Choice>& choices);
    // The same choice as radio buttons in one line.
    Row& addRadios(int textId, const char* english, const Member& member, const QVector<Choice>& choices);
    Row& addCheck(int textId, const char* english, const Member& member);
    // A time of day kept as two members.
    Row& addTime(int textId, const char* english, const Member& hour, const Member& minute);
    // A labelled row whose editor the page shows itself (in showOthers).
    Row& addCustom(int textId, const char* english, int part, QWidget* editor);
    void addWidgetRow(QWidget* widget);
    // Reports a change and applies it to the edited records.
    void report(const Change& change);
    // Enables the rows that the current values make meaningful.
    virtual void updateEnabled() {}
    // Shows what the rows do not (values kept outside the records' members).
    virtual void showOthers() {}
    static QString choiceText(const Choice& choice);
    void setRowEnabled(const Row& row, bool enabled);
    void setRowText(Row& row, int textId, const char* english, int part = -1);

    PreviewRecords m_records;

private:
    Row& addRow(int textId, const char* english, QWidget* editor, std::function<int(PreviewRecords&)> read);

    TuningPage m_page;
    QFormLayout* m_form = nullptr;
    std::vector<std::unique_ptr<Row>> m_rows;
};
