#pragma once

#include <QHash>
#include <QWidget>

class QStackedWidget;

// The recorder page: the stack of NVR sub-pages. Until the recorder pages exist each sub-page shows
// what it will hold; the credentials and the search text are kept for them.
class NvrMainPanel : public QWidget
{
    Q_OBJECT

public:
    explicit NvrMainPanel(QWidget* parent = nullptr);

    int currentPage() const { return m_currentPage; }
    QString userName() const { return m_user; }
    QString password() const { return m_password; }

    void retranslate();

public slots:
    void setCurrentPage(int nIndex);
    void on_searchTextChanged(const QString& sSearch);
    void on_passwordChanged(const QString& passwd);
    void on_userChanged(const QString& user);

private:
    QStackedWidget* m_stack = nullptr;
    QHash<int, QWidget*> m_pages;
    int m_currentPage = 0;
    QString m_user;
    QString m_password;
    QString m_search;
};
