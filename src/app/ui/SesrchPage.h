#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class SecretStore;

// The form above the device tables: login user name and password (one pair for cameras, one for
// NVRs), the search field that filters the tables, the refresh button and the password eye.
// User names and options live in "setting.cfg"; passwords in the desktop's secret store.
class SesrchPage final : public QWidget
{
    Q_OBJECT

public:
    enum Page
    {
        CameraPage = 0,
        NvrPage = 1,
        OptionsOnly = 2,
    };

    explicit SesrchPage(QWidget* parent = nullptr, SecretStore* store = nullptr);
    ~SesrchPage() override;

    QString userName() const { return m_user; }
    QString password() const { return m_password; }
    QString searchText() const { return m_search; }
    int page() const { return m_page; }
    // True while the password of the page shown is still on its way from the secret store.
    bool isLoadingPassword() const { return m_passwordPending; }
    // Length of the search debounce (tests shorten it).
    void setSearchDelay(int ms);

    void retranslate();

signals:
    void searchChanged(const QString& text);
    void refreshClicked();
    void ipcPasswordChanged(const QString& password);
    void ipcUsernameChanged(const QString& user);
    void nvrPasswordChanged(const QString& password);
    void nvrUsernameChanged(const QString& user);

public slots:
    void on_refreshButton_clicked();
    void onSearchStringChanged(const QString& text);
    void timeOut();
    void on_passwordLineEdit_textChanged(const QString& passwd);
    void on_userLineEdit_textChanged(const QString& user);
    void readUserAndPassword(int page);
    void writeUserAndPassword(int page);
    void setPasswordEchoMode();

private:
    void showEye(bool open);
    void announceCredentials();
    void showStoreNotice(const QString& reason);

    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QCheckBox* m_saveBox = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QToolButton* m_eye = nullptr;
    QLabel* m_notice = nullptr;
    QTimer* m_debounce = nullptr;
    SecretStore* m_store = nullptr;
    QString m_user;
    QString m_password;
    QString m_search;
    int m_page = CameraPage;
    // Set while the fields are filled from the settings, so that filling them writes nothing back.
    bool m_loading = false;
    // Which page's password a pending secret-store read belongs to.
    int m_loadGeneration = 0;
    bool m_passwordPending = false;
};
