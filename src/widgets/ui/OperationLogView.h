#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// The operation log of a device page container: a running number, the time, the text and the result
// of every operation, failures in red; clearing and saving to a text file.
class OperationLogView final : public QWidget
{
    Q_OBJECT

public:
    // deviceTag names the pages in the file logger lines ("[IPC]") and in the proposed file name.
    explicit OperationLogView(const QString& deviceTag, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    int rowCount() const;

    // Replaceable for tests: the current time, the save dialog (returns an empty path when cancelled)
    // and the file manager that shows a saved file.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    using SaveDialog = std::function<QString(QWidget*, const QString& title, const QString& proposed,
                                             const QString& filter)>;
    void setSaveDialog(SaveDialog dialog) { m_saveDialog = std::move(dialog); }
    void setFolderOpener(std::function<bool(const QString&)> opener) { m_showInFolder = std::move(opener); }

    // Writes the rows to path; false with a reason when the file cannot be written.
    bool writeTo(const QString& path, QString* error) const;

    void retranslate();

public slots:
    void appendLog(const QString& text, bool bRed, const QString& percent, bool bNeedTimeStamp);
    void on_clearLogButton_clicked();
    void on_saveLogButton_clicked();

private:
    QString m_tag;
    QLabel* m_title = nullptr;
    QPushButton* m_clearButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QTableWidget* m_table = nullptr;
    int m_counter = 0;
    std::function<QDateTime()> m_now;
    SaveDialog m_saveDialog;
    std::function<bool(const QString&)> m_showInFolder;
};
