#pragma once

#include <QJsonObject>
#include <QWidget>

class QFormLayout;
class QPushButton;

// A settings page shown as the camera's groups of named values (audio, system, network, imaging, OSD,
// fisheye, user): a field per value, typed as the camera gave it. The panel writes the edited page.
class IpcSettingGroupPage : public QWidget
{
    Q_OBJECT

public:
    explicit IpcSettingGroupPage(const QString& page, QWidget* parent = nullptr);

    QString page() const { return m_page; }
    // The page's object as read ({"group": {...}, ...}); an empty object clears the page.
    void setValues(const QJsonObject& pageObject);
    // The values as edited, in the shape setValues took.
    QJsonObject values() const;

signals:
    void saveRequested();

private:
    QString m_page;
    QJsonObject m_read;
    QFormLayout* m_form = nullptr;
    QPushButton* m_save = nullptr;
};
