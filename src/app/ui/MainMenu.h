#pragma once

#include <QMenu>

class Language;
class QActionGroup;

// The drop-down menu of the title strip: language, filter mode, view size, file decryption, about.
class MainMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit MainMenu(QWidget* parent = nullptr);

    // Check marks that follow the window's state.
    void setViewIndex(int index);
    void setFilterMode(int mode);
    void retranslate();

    // The four view sizes of the View entries, in menu order.
    static QSize viewSize(int index);

signals:
    void showAboutUs();
    void changeLanguage();
    void changeView(int nWidth, int nHeight);
    void showViewRes(int index);
    void setNetFilter(int mode);
    void languageChanged(const QString& name);
    void viewChanged(int index);
    void decryptFileRequested();
    void checkVersionRequested();
    void firmwareCatalogueRequested();

private:
    void onLanguageChosen();

    QMenu* m_languageMenu = nullptr;
    QMenu* m_filterMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    Language* m_language = nullptr;
    QActionGroup* m_filterGroup = nullptr;
    QActionGroup* m_viewGroup = nullptr;
    QList<QAction*> m_filterActions;
    QList<QAction*> m_viewActions;
    QAction* m_decryptAction = nullptr;
    QAction* m_firmwareAction = nullptr;
    QAction* m_versionAction = nullptr;
    QAction* m_aboutAction = nullptr;
};
