/*
 * Holds the sharing screen's state: the comment budget, the counter text, whether each network's
 * button is enabled, and the comment being sent or last sent. Login, binding and posting go to a
 * ZVRSocialAccounts that this object owns and whose signals it forwards. A button press stores the
 * comment as pending, then either posts it or starts a login. When the accounts report they are
 * ready, the pending comment is posted. A finished post records that comment and disables that
 * network's button until the next edit, and closing asks before a comment that no post carried is
 * lost.
 */
#include "Logic/Setting/ZVRWeiboSession.h"

#include "Logic/Setting/ZVRSocialAccounts.h"
#include "Logic/Setting/ZVRSocialHost.h"
#include "Models/ZVRBook.h"

// `host` goes only to the accounts object; the discard question is built once with DiscardQuestion
// as its text.
ZVRWeiboSession::ZVRWeiboSession(QObject *host, QObject *parent)
    : QObject(parent),
      m_accounts(new ZVRSocialAccounts(ZVRSocialAccounts::Role::Posting, host, this)),
      m_discard(this, DiscardQuestion) {
    connect(m_accounts, &ZVRSocialAccounts::changed, this, &ZVRWeiboSession::changed);
    // After a login and its lookup the post follows with the comment as it was sent.
    connect(m_accounts, &ZVRSocialAccounts::sinaReadyToPost, this,
            [this] { m_accounts->postToSina(postText(m_pendingComment)); });
    // Tencent Weibo: the button is pressed again (now bound, so the post follows).
    connect(m_accounts, &ZVRSocialAccounts::tencentReadyToPost, this,
            [this] { tencentWeiboButtonClicked(m_pendingComment); });
    // The comment that actually went out is what wouldLoseComment compares against later; the Sina
    // button stays disabled until shouldChangeText re-enables it.
    connect(m_accounts, &ZVRSocialAccounts::sinaPosted, this, [this] {
        m_postedComment = m_pendingComment;
        m_sinaEnabled = false;
        emit changed();
    });
    connect(m_accounts, &ZVRSocialAccounts::tencentPosted, this, [this] {
        m_postedComment = m_pendingComment;
        m_tencentEnabled = false;
        emit changed();
    });
}

ZVRWeiboSession::~ZVRWeiboSession() = default;

void ZVRWeiboSession::setHost(QObject *host) {
    m_accounts->setHost(host);
}

void ZVRWeiboSession::setBook(const std::shared_ptr<ZVRBook> &book) {
    m_book = book;
}

QString ZVRWeiboSession::bookTitle() const {
    if (!m_book)
        return QString();
    // Both titles empty gives an empty title, and the post then starts with "##".
    return m_book->bookChineseTitle.isEmpty() ? m_book->bookEnglishTitle : m_book->bookChineseTitle;
}

void ZVRWeiboSession::setSelectedStr(const QString &passage) {
    m_selected = passage;
}

QString ZVRWeiboSession::selectedStrLabelText() const {
    return u'"' + m_selected + u'"';
}

void ZVRWeiboSession::load() {
    m_accounts->load();
}

// 138 is the 140 of a post less the two number signs around the title. Tag alone takes 10 UTF-16
// units. A long title or passage can make the result zero or negative; cut then keeps nothing, so
// every edit that adds text is refused.
int ZVRWeiboSession::budget(const QString &title, const QString &labelText) {
    return 138 - int(Suffix.size()) - int(Tag.size()) - int(title.size()) - int(labelText.size());
}

void ZVRWeiboSession::computeBudget() {
    m_contentCount = budget(bookTitle(), selectedStrLabelText());
}

// Example: text "ab" followed by one emoji (units a, b, high, low) with count 3. Unit 2 is a high
// surrogate and unit 3 a low one, so count drops to 2 and "ab" is returned.
QString ZVRWeiboSession::cut(const QString &text, int count) {
    if (count <= 0)
        return QString();
    if (count >= text.size())
        return text;
    // Never keep the first half of a pair without its second.
    if (text.at(count - 1).isHighSurrogate() && text.at(count).isLowSurrogate())
        --count;
    return text.left(count);
}

QString ZVRWeiboSession::counterFor(int length) {
    return QStringLiteral("已输入%1字").arg(length);
}

bool ZVRWeiboSession::shouldChangeText(const QString &current, int position, int length,
                                       const QString &replacement, QString *replacedText) {
    // Any edit at all re-enables both buttons, so a comment changed after a post can be posted
    // again.
    if (!m_sinaEnabled || !m_tencentEnabled) {
        m_sinaEnabled = m_tencentEnabled = true;
        emit changed();
    }
    // A bare line break is accepted before any length check, and the counter is not touched.
    if (replacement == QLatin1String("\n"))
        return true;
    // Position and length are clamped to the current text so replace never reaches past its end.
    // Example: size 5, position 7, length 3 gives from 5 and count 0, which is an append.
    const int from = qBound(0, position, int(current.size()));
    const int count = qBound(0, length, int(current.size()) - from);
    const QString changed = QString(current).replace(from, count, replacement);
    // The refused edit's text is cut to the budget and handed back through replacedText, so the
    // caller installs it itself. The counter follows the cut length. The local named `changed`
    // hides the signal, hence this->changed().
    if (changed.size() > m_contentCount) {
        const QString kept = cut(changed, m_contentCount);
        if (replacedText)
            *replacedText = kept;
        m_counter = counterFor(int(kept.size()));
        ZVRSocialHost::showAlert(QString(), TooLongMessage, QStringLiteral("确定"));
        emit this->changed();
        return false;
    }
    return true;
}

void ZVRWeiboSession::commentChanged(const QString &comment) {
    m_counter = counterFor(int(comment.size()));
    emit changed();
}

// Layout: "#", title, "#", quoted passage, Tag, comment, Suffix, with no separators between them.
QString ZVRWeiboSession::postText(const QString &comment) const {
    return QStringLiteral("#%1#%2%3%4%5")
        .arg(bookTitle(), selectedStrLabelText(), Tag, comment, Suffix);
}

QString ZVRWeiboSession::sinaButtonTitle() const {
    return m_accounts->sinaButtonTitle();
}

QString ZVRWeiboSession::tencentButtonTitle() const {
    return m_accounts->tencentButtonTitle();
}

void ZVRWeiboSession::sinaWeiboButtonClicked(const QString &comment) {
    m_pendingComment = comment;
    // Without a configuration the post is attempted anyway. A bound account posts at once.
    // Otherwise a login starts, and the sinaReadyToPost connection posts m_pendingComment once it
    // ends.
    if (!m_accounts->isSinaConfigured() || m_accounts->isSinaBound())
        m_accounts->postToSina(postText(comment)); // explains a missing configuration
    else
        m_accounts->loginToSina();
}

void ZVRWeiboSession::tencentWeiboButtonClicked(const QString &comment) {
    m_pendingComment = comment;
    if (!m_accounts->isTencentConfigured() || m_accounts->isTencentBound())
        m_accounts->postToTencent(postText(comment));
    else
        m_accounts->loginToTencent();
}

// A null m_postedComment means no post has gone out yet, so any comment that is not blank would be
// lost.
bool ZVRWeiboSession::wouldLoseComment(const QString &comment) const {
    if (comment.trimmed().isEmpty())
        return false;
    // Shared already (to either network): nothing is lost by leaving.
    return m_postedComment.isNull() || comment != m_postedComment;
}

// m_discard either runs `leave` at once or asks first; while its question is open, a second close
// adds nothing.
void ZVRWeiboSession::close(const QString &comment, std::function<void()> leave) {
    m_discard.leave(wouldLoseComment(comment), std::move(leave));
}
