#pragma once

#include "base/Clock.h"
#include "discovery/records/ZvNvrCtrl.h"
#include "nvr/NvrModifyForm.h"

#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QWidget>
#include <functional>

class AddressConflictProbe;
class DeviceTable;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The recorder network page: the recorder table and the form that gives checked recorders a new name,
// address, netmask, gateway, DNS server and port. It sends nothing itself: once every check passed and
// the user agreed, it hands the records to the recorder page's modification batch (modifyBatch).
class NvrNetworkPanel : public QWidget
{
    Q_OBJECT

public:
    // How the page asks and tells: a question returns the answer, a notice returns true.
    using Prompt = std::function<bool(bool question, const QString& title, const QString& text)>;

    explicit NvrNetworkPanel(const Clock& clock, QWidget* parent = nullptr);
    ~NvrNetworkPanel() override;

    DeviceTable* table() const { return m_table; }
    void setCredentials(const QString& user, const QString& password);
    void setPrompt(Prompt prompt) { m_prompt = std::move(prompt); }
    void setExportPath(std::function<QString(const QString& proposed)> choose)
    {
        m_choosePath = std::move(choose);
    }
    void retranslate();

public slots:
    void insertItem(const ZvNvrCtrl& nvrCtrl);
    void updateItem(const ZvNvrCtrl& nvrCtrl);
    void deleteAllItem();
    void deleteItem(const QString& mac);
    void searchItem(const QString& strToSearch);
    void sortByColumn(int section);
    void tableItemClicked(const QModelIndex& index);
    void onSelectAllCheckBoxClicked(bool isChecked);
    void on_modifyButton_clicked();
    void on_exportBtnClicked();
    void on_activateBtnClicked();
    void modifyFinished();
    void slot_updateActivateStatu(const QString& sMac, int activateStatus);

signals:
    void LogMessage(const QString& message);
    void modifyBatch(const QList<ZvNvrCtrl>& nvrs);
    // The checked recorders to activate, after the page's own checks.
    void activateRecorders(const QStringList& macs);

private:
    bool ask(const QString& text);
    void tell(const QString& text, bool warning = true);
    QLineEdit* field(NetworkInputRules::Field which) const;
    QList<ZvNvrCtrl> checkedRecorders() const;
    void send(const QList<ZvNvrCtrl>& records);

    const Clock& m_clock;
    DeviceTable* m_table = nullptr;
    QLabel* m_ipLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_netmask = nullptr;
    QLineEdit* m_gateway = nullptr;
    QLineEdit* m_dns = nullptr;
    QCheckBox* m_sameIp = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_activate = nullptr;
    QPushButton* m_selectAll = nullptr;
    QList<QLabel*> m_labels;
    AddressConflictProbe* m_probe = nullptr;
    QList<ZvNvrCtrl> m_pending; // waiting for the probe's answer
    QHash<QString, ZvNvrCtrl> m_recorders;
    QString m_user;
    QString m_password;
    Prompt m_prompt;
    std::function<QString(const QString&)> m_choosePath;
};
