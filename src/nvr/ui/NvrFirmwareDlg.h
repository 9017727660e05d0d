#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// The recorder firmware chooser: the files of the "NVR Firmwares" folder, and a browser that starts
// there. A ".zip" is unpacked and its "ZVFImage_" image becomes the choice; the archive's name is kept,
// since it names the firmware family.
class NvrFirmwareDlg final : public QDialog
{
    Q_OBJECT

public:
    using FileBrowser = std::function<QString(QWidget* parent, const QString& caption, const QString& folder,
                                              const QString& filter)>;
    using Warner = std::function<void(const QString& text)>;

    NvrFirmwareDlg(const QString& folder, QWidget* parent = nullptr);

    QString folder() const { return m_folder; }
    QTableWidget* localTable() const { return m_table; }
    // Replaceable for tests and scripted screenshots.
    void setFileBrowser(FileBrowser browser) { m_browse = std::move(browser); }
    void setWarner(Warner warner) { m_warn = std::move(warner); }

    void retranslate();

public slots:
    void browseItemClicked();
    void localTableItemClicked(int row);
    // Takes a file: an image as it is, an archive unpacked.
    void choose(const QString& path);
    void refreshLocal();
    void onCloseClicked();

signals:
    // image: the file to upload; archive: the ".zip" it came from (empty for a plain image).
    void sig_getBrowseFile(const QString& image, const QString& archive);
    void sig_closeDlg();

private:
    QString m_folder;
    QLabel* m_caption = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_browseButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    FileBrowser m_browse;
    Warner m_warn;
};
