#pragma once

#include <QDialog>
#include <QPoint>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Common frame of the decryption dialogs: a frameless modal dialog with its own title bar (drag it
// to move the dialog) and close button. While a decryption runs the dialog is busy: its controls
// are disabled and it cannot be closed, so a result never arrives at a dialog that is gone.
class DecryptDialogFrame : public QDialog
{
    Q_OBJECT

public:
    explicit DecryptDialogFrame(const QString& title, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    // Every way of closing without finishing (close button, Cancel, Escape) ends here.
    void reject() override;

signals:
    void sig_closeDlg();

protected:
    struct ActionButtons
    {
        QPushButton* decryption = nullptr;
        QPushButton* cancel = nullptr;
    };

    // Layout below the title bar for the dialog's own controls.
    QVBoxLayout* bodyLayout() const { return m_body; }
    // Adds the row of "Decryption" (the default button) and "Cancel" at the bottom of the body.
    ActionButtons addActionButtons();
    void setBusy(bool busy);
    // A message box titled "Warning".
    void showWarning(int textId, const QString& defaultText);
    // The outcome of a text file decryption: success, wrong password or failure, all under "Warning".
    void showTextDecryptResult(int code);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_titleBar = nullptr;
    QWidget* m_bodyWidget = nullptr;
    QPushButton* m_closeButton = nullptr;
    QVBoxLayout* m_body = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_busy = false;
};
