#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

class ZVRSocialAccounts;

// The binding screen's rules: the row of each network (the table shows the Sina Weibo row),
// what a tap does (a bound account asks what to do, an unbound one signs in) and the choices
// "解除关联", "更换账号" and "取消".
class ZVRSettingWeiBoModel : public QObject {
    Q_OBJECT
public:
    enum Choice { Release = 0, Change = 1, Cancel = 2 };
    struct Row {
        QString text;
        QString icon; // "sinaweibo.png", "tencentweibo.png"
        bool bound = false;
        QColor color; // black when bound, else rgb(153, 153, 153) at 0.6
    };

    static inline const QStringList RowTitles = {QStringLiteral("绑定新浪微博"),
                                                 QStringLiteral("绑定腾讯微博")};
    static inline const QStringList SheetButtons = {
        QStringLiteral("解除关联"), QStringLiteral("更换账号"), QStringLiteral("取消")};

    // `host`: the screen's view (the sign-in pages go over it).
    explicit ZVRSettingWeiBoModel(QObject *host = nullptr, QObject *parent = nullptr);
    void setHost(QObject *host);

    // Makes the clients and reads the stored authorisations; `changed` follows.
    void load();
    ZVRSocialAccounts *accounts() const { return m_accounts; }

    // One section of one row (Sina Weibo).
    int numberOfRows() const { return 1; }
    // Row 0 Sina Weibo, row 1 Tencent Weibo; read at every drawing.
    Row row(int index) const;

    // A tap on a row: remembered; a bound account asks (`askForChoice`), an unbound one signs in.
    void didSelectRow(int index);
    int selectedNumber() const { return m_selected; }
    // The choice of the sheet for the remembered row.
    void chooseAction(int buttonIndex);

signals:
    void changed();
    void askForChoice();

private:
    ZVRSocialAccounts *m_accounts;
    int m_selected = 0;
};
