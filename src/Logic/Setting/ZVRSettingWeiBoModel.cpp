/*
 * Holds the binding screen's state over a `ZVRSocialAccounts` in the Binding role, whose `changed`
 * signal it forwards. `row` builds each row's text, icon and colour from the accounts on every
 * call. `didSelectRow` stores the tapped index in `m_selected`, and `chooseAction` reads it later,
 * so the sheet's choice applies to the last row tapped.
 */
#include "Logic/Setting/ZVRSettingWeiBoModel.h"

#include "Logic/Setting/ZVRSocialAccounts.h"
#include "Platform/UserDefaults.h"

ZVRSettingWeiBoModel::ZVRSettingWeiBoModel(QObject *host, QObject *parent)
    : QObject(parent),
      m_accounts(new ZVRSocialAccounts(ZVRSocialAccounts::Role::Binding, host, this)) {
    connect(m_accounts, &ZVRSocialAccounts::changed, this, &ZVRSettingWeiBoModel::changed);
}

void ZVRSettingWeiBoModel::setHost(QObject *host) {
    m_accounts->setHost(host);
}

void ZVRSettingWeiBoModel::load() {
    m_accounts->load();
}

ZVRSettingWeiBoModel::Row ZVRSettingWeiBoModel::row(int index) const {
    Row r;
    // Every index other than 0 is treated as Tencent Weibo.
    const bool sina = index == 0;
    r.icon = sina ? QStringLiteral("sinaweibo.png") : QStringLiteral("tencentweibo.png");
    r.bound = sina ? m_accounts->isSinaBound() : m_accounts->isTencentBound();
    const bool configured =
        sina ? m_accounts->isSinaConfigured() : m_accounts->isTencentConfigured();
    if (r.bound) {
        // A bound row shows the stored user name; each network reads it under its own default key.
        r.text = platform::UserDefaults::standard().stringForKey(
            sina ? ZVRSocialAccounts::SinaUserNameKey : ZVRSocialAccounts::WeiboUserNameKey);
        r.color = Qt::black;
    } else {
        r.text = RowTitles.value(sina ? 0 : 1);
        // An unbound network without configuration is marked " (未配置)"; tapping it still calls its
        // sign-in.
        if (!configured)
            r.text += QStringLiteral(" (未配置)");
        QColor grey(153, 153, 153);
        grey.setAlphaF(0.6f);
        r.color = grey;
    }
    return r;
}

void ZVRSettingWeiBoModel::didSelectRow(int index) {
    m_selected = index;
    if (index == 0) {
        if (m_accounts->isSinaBound())
            emit askForChoice();
        else
            m_accounts->loginToSina(); // drops the user information first
    } else {
        if (m_accounts->isTencentBound())
            emit askForChoice();
        else
            m_accounts->loginToTencent();
    }
}

void ZVRSettingWeiBoModel::chooseAction(int buttonIndex) {
    const bool sina = m_selected == 0;
    switch (buttonIndex) {
    case Release:
        if (sina)
            m_accounts->releaseSina();
        else
            m_accounts->releaseTencent();
        break;
    // "更换账号" releases the binding before signing in again, so the new sign-in starts unbound.
    // `Cancel` and any other index do nothing.
    case Change:
        if (sina) {
            m_accounts->releaseSina();
            m_accounts->loginToSina();
        } else {
            m_accounts->releaseTencent();
            m_accounts->loginToTencent();
        }
        break;
    default:
        break;
    }
}
