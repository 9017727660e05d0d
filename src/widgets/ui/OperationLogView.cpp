/*
 * Shows a device page's operation log as a four-column table of running number, time, text and
 * result. Each appended entry is also passed to the shared file logger when one exists, and the
 * user can clear the table or save it as a UTF-8 text file. The clock, the save dialog and the
 * folder opener are std::function members with defaults set in the constructor and can be replaced
 * later, so appending and saving get the time and the user's choices only through them. m_counter
 * numbers the rows and is reset together with the table, so numbering restarts at 1 after a clear.
 */
#include "widgets/ui/OperationLogView.h"

#include "base/Language.h"
#include "base/LogThread.h"
#include "base/OperationLogLine.h"
#include "widgets/ui/MessageTipBox.h"
#include "widgets/ui/ShowInFolder.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

// The defaults are the real current time, a plain QFileDialog save prompt and the free
// showInFolder function.
OperationLogView::OperationLogView(const QString& deviceTag, QWidget* parent)
    : QWidget(parent), m_tag(deviceTag), m_now(&QDateTime::currentDateTime),
      m_saveDialog([](QWidget* owner, const QString& title, const QString& proposed, const QString& filter) {
          return QFileDialog::getSaveFileName(owner, title, proposed, filter);
      }),
      m_showInFolder(&showInFolder)
{
    setObjectName(QStringLiteral("OperationLogView"));
    setAttribute(Qt::WA_StyledBackground);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("logTitle"));
    m_clearButton = new QPushButton(this);
    m_clearButton->setObjectName(QStringLiteral("clearLogButton"));
    m_saveButton = new QPushButton(this);
    m_saveButton->setObjectName(QStringLiteral("saveLogButton"));

    // The four columns are 0 number, 1 time stamp, 2 operation text (stretched to fill the width)
    // and 3 result.
    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("logTableWidget"));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(24);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(1, 160);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->setColumnWidth(3, 120);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 6, 12, 6);
    bar->addWidget(m_title);
    bar->addStretch();
    bar->addWidget(m_clearButton);
    bar->addWidget(m_saveButton);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addLayout(bar);
    box->addWidget(m_table);

    connect(m_clearButton, &QPushButton::clicked, this, &OperationLogView::on_clearLogButton_clicked);
    connect(m_saveButton, &QPushButton::clicked, this, &OperationLogView::on_saveLogButton_clicked);
    // Called last, so the labels are set on a table that already has its four columns; calling it
    // again later switches the texts to the current language.
    retranslate();
}

void OperationLogView::retranslate()
{
    m_title->setText(langText(990150, QStringLiteral("Operation Log")));
    m_clearButton->setText(langText(990151, QStringLiteral("Clear Log")));
    m_saveButton->setText(langText(990152, QStringLiteral("Save Log")));
    m_table->setHorizontalHeaderLabels(
        {langText(20065, QStringLiteral("No.")), langText(32000, QStringLiteral("Time")),
         langText(990157, QStringLiteral("Operation")), langText(990158, QStringLiteral("Result"))});
}

int OperationLogView::rowCount() const
{
    return m_table->rowCount();
}

void OperationLogView::appendLog(const QString& text, bool bRed, const QString& percent, bool bNeedTimeStamp)
{
    // The time is read only once, so the stamp in the table and the date handed to the file logger
    // come from the same instant.
    const QDateTime now = m_now();
    const QString stamp = bNeedTimeStamp ? OperationLogLine::timeStamp(now) : QString();
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // ++m_counter runs before the number is formatted, so the first row shows 1, and after three
    // appends the next row reads 4.
    const QString cells[] = {QString::number(++m_counter), stamp, text, percent};
    for (int column = 0; column < 4; ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        item->setTextAlignment(Qt::AlignCenter);
        // The red foreground covers the number, time and text; the result cell in column 3 keeps
        // its default colour.
        if (bRed && column < 3)
            item->setForeground(QColor(255, 0, 0));
        m_table->setItem(row, column, item);
    }
    // Selecting the new row and scrolling to the bottom keeps the latest entry in view.
    m_table->selectRow(row);
    m_table->resizeRowToContents(row);
    m_table->scrollToBottom();

    // Kept on disk, one file per day, whenever the program runs a file logger: a batch's results must
    // outlive the two rows the log area shows.
    if (LogThread* logger = LogThread::instance()) {
        const QString line =
            OperationLogLine::fileLine(QLatin1Char('[') + m_tag + QLatin1Char(']'), stamp, text, percent);
        // The call is queued by method name onto the logger object, so this thread only posts the
        // request and does not wait for the write.
        QMetaObject::invokeMethod(logger, "onWriteLogOn", Qt::QueuedConnection, Q_ARG(QDate, now.date()),
                                  Q_ARG(QString, line));
    }
}

void OperationLogView::on_clearLogButton_clicked()
{
    // An empty table gets a notice instead of the confirmation question.
    if (m_table->rowCount() == 0) {
        MessageTipBox::information(this, langText(100013, QStringLiteral("Warning")),
                                   langText(10028, QStringLiteral("No Operation Logs can be cleared!")));
        return;
    }
    if (!MessageTipBox::question(this, langText(100013, QStringLiteral("Waring")),
                                 langText(110034, QStringLiteral("Would you want to CLEAR log messages?"))))
        return;
    // Removing the rows and resetting the counter together keeps the shown numbers equal to the
    // row positions.
    m_table->setRowCount(0);
    m_counter = 0;
}

bool OperationLogView::writeTo(const QString& path, QString* error) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = file.errorString();
        return false;
    }
    // With this table's four columns this is always true; it is passed on so savedLine knows
    // whether the number and time columns exist.
    const bool hasNumberAndTime = m_table->columnCount() >= 2;
    // A missing cell reads as an empty string instead of being dereferenced.
    auto text = [this](int row, int column) {
        const QTableWidgetItem* item = m_table->item(row, column);
        return item ? item->text() : QString();
    };
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QByteArray line = OperationLogLine::savedLine(text(row, 0), text(row, 1), text(row, 2),
                                                            text(row, 3), hasNumberAndTime)
                                    .toUtf8();
        // A short write counts as a failure, with the file's error string as the reason; whatever
        // was written before stays in the file.
        if (file.write(line) != line.size()) {
            *error = file.errorString();
            return false;
        }
    }
    // The flush is checked separately because buffered data can fail only when it is actually
    // written out.
    if (!file.flush()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

void OperationLogView::on_saveLogButton_clicked()
{
    if (m_table->rowCount() == 0) {
        MessageTipBox::information(this, langText(100013, QStringLiteral("Warning")),
                                   langText(10026, QStringLiteral("No Operation Logs can be saved!")));
        return;
    }
    const QString title = langText(10020, QStringLiteral("Save Operation Logs"));
    // Proposes a file on the desktop named from the tag, the localised word and the clock's time
    // as yyyyMMdd_HHmmss, for example IPC_OperationLog_<stamp>.txt.
    const QString proposed = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) +
                             QLatin1Char('/') + m_tag + QLatin1Char('_') +
                             langText(10019, QStringLiteral("OperationLog")) + QLatin1Char('_') +
                             m_now().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".txt");
    const QString path = m_saveDialog(this, title, proposed, QStringLiteral("(*.txt)"));
    // An empty path means the dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    QString error;
    if (!writeTo(path, &error)) {
        MessageTipBox::error(
            this, title,
            langText(990159, QStringLiteral("The operation log could not be saved to %1: %2"))
                .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    // The user is offered to open the folder only after a successful write; declining ends the
    // save there.
    if (MessageTipBox::question(
            this, title,
            langText(87007, QStringLiteral("Export configuration file successfully. Open path?"))))
        m_showInFolder(path);
}
