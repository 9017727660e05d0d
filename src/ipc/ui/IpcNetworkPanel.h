#pragma once

#include "ipc/DiscoveredAddresses.h"
#include "ipc/IpcActivationRun.h"
#include "ipc/IpcModifyBatch.h"
#include "ipc/NetworkInputRules.h"
#include "ipc/ui/IpcDeviceTable.h"
#include "widgets/ui/MessageTipBox.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class ActivationDlg;
class DiscoveryService;
class IpcPageHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The inputs of the camera network page above its table: new name, address, netmask, gateway, DNS and
// port for the checked cameras, the camera list export, and device activation. The checks, the batch
// sending and the activation exchange live in core classes; this page asks, shows and logs.
class IpcNetworkPanel final : public QWidget
{
    Q_OBJECT

public:
    // Asks or tells the user (a message box by default); returns true when the user confirmed.
    using Asker = std::function<bool(MessageTipBox::Kind kind, const QString& title, const QString& text)>;
    // Chooses where to save the export (a file dialog by default); empty when cancelled.
    using SavePathChooser = std::function<QString(const QString& proposedPath)>;

    IpcNetworkPanel(DiscoveryService& service, IpcPageHost& host, IpcDeviceTable& table,
                    QWidget* parent = nullptr);
    ~IpcNetworkPanel() override;

    void setAsker(Asker asker) { m_ask = std::move(asker); }
    void setSavePathChooser(SavePathChooser chooser) { m_choosePath = std::move(chooser); }
    IpcModifyBatch& modifyBatch() { return m_modify; }
    IpcActivationRun& activationRun() { return m_activation; }
    bool isBusy() const;

    void retranslate();

public slots:
    void on_modifyButton_clicked();
    void on_sameIpCheckBox_clicked(bool bCheck);
    void slot_modifyIpcSuccess(const QString& sMac);
    void on_exportBtnClicked();
    void on_activateBtnClicked();
    void slot_activationSave(const QString& password, bool bChecked, int type1, const QString& question1,
                             const QString& answer1, int type2, const QString& question2,
                             const QString& answer2, int type3, const QString& question3,
                             const QString& answer3, bool bIsPcap);
    void slot_activationClose();
    void slot_continueActivate(const QMap<QString, int>& results);
    void tableItemClicked(const QString& key, int column);

private:
    void buildForm();
    QLineEdit* addressField(const QString& name);
    bool ask(MessageTipBox::Kind kind, int titleId, const char* title, const QString& text);
    void warn(const QString& text);
    void warnAbout(const NetworkInputRules::Verdict& verdict);
    void setBusy(bool busy);
    // The checked cameras in table order; empty (after telling the user why) while a run is going on
    // or when none is checked.
    QStringList targetsWhenIdle();
    void log(const QString& text, bool failure);
    void onModifyAnswered(const QString& mac, bool succeeded, const QString& message);
    void onModifyFinished(int succeeded, int failed);
    void onActivationSettled(const QString& mac, bool questions, int result, const QString& text);
    QString rowText(int modelRow, IpcField field) const;
    QString currentName(const QString& mac) const;
    // Whether the cameras given a password by an activation of this session are to be addressed with
    // it rather than with the page's (asked once per batch, only when they differ).
    bool useActivationPasswords(const QStringList& macs);
    void useActivationLogins(const QStringList& macs, bool activationPasswords,
                             QVector<ZvIpcInfo>& requests) const;

    DiscoveryService& m_service;
    IpcPageHost& m_host;
    IpcDeviceTable& m_table;
    IpcModifyBatch m_modify;
    IpcActivationRun m_activation;
    DiscoveredAddresses m_addresses;
    Asker m_ask;
    SavePathChooser m_choosePath;
    QPointer<ActivationDlg> m_dialog;
    QStringList m_activationTargets;
    int m_skippedActive = 0;
    QString m_activationPassword;
    // Cameras this session activated, with the password they were given (never written anywhere).
    QHash<QString, QString> m_activatedPasswords;

    QLabel* m_nameLabel = nullptr;
    QLabel* m_ipLabel = nullptr;
    QLabel* m_portLabel = nullptr;
    QLabel* m_netmaskLabel = nullptr;
    QLabel* m_gatewayLabel = nullptr;
    QLabel* m_dnsLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_netmask = nullptr;
    QLineEdit* m_gateway = nullptr;
    QLineEdit* m_dns = nullptr;
    QCheckBox* m_sameIp = nullptr;
    QPushButton* m_modifyButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_activateButton = nullptr;
    QPushButton* m_countButton = nullptr;
    QProgressBar* m_busy = nullptr;
};
