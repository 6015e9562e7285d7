#pragma once

#include "Logic/Common/ZVRDiscardQuestion.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ZVRBook;
class ZVRSocialAccounts;

// The sharing screen's rules: a passage of the open book, with a comment, posted to Sina Weibo
// or Tencent Weibo. The post is "#<title>#<quoted passage>#Zevrin笔记#<comment><suffix>"; the
// comment may hold as many characters as the 140 of a post leave (the budget; lengths in UTF-16
// code units, the two number signs around the title not counted).
class ZVRWeiboSession : public QObject {
    Q_OBJECT
public:
    static inline const QString Suffix =
        QStringLiteral(" (分享自@Zevrin网 Zevrin阅读-权威双语阅读软件)");
    static inline const QString Tag = QStringLiteral("#Zevrin笔记#");
    static inline const QString TooLongMessage = QStringLiteral("超过最大字数不能输入了");
    static inline const QString DiscardQuestion = QStringLiteral("评论尚未分享，确定放弃吗？");

    // `host`: the screen's view (the overlay and the sign-in pages go over it).
    explicit ZVRWeiboSession(QObject *host = nullptr, QObject *parent = nullptr);
    void setHost(QObject *host);
    ~ZVRWeiboSession() override;

    // The book whose title heads the post (its Chinese title, else its English one).
    void setBook(const std::shared_ptr<ZVRBook> &book);
    QString bookTitle() const;
    // The passage as handed over; the label shows it between straight double quotes.
    void setSelectedStr(const QString &passage);
    QString selectedStr() const { return m_selected; }
    QString selectedStrLabelText() const;

    // Makes the clients and reads the stored authorisations.
    void load();
    ZVRSocialAccounts *accounts() const { return m_accounts; }

    // The budget, computed each time the screen is about to be shown.
    void computeBudget();
    int contentCount() const { return m_contentCount; }
    static int budget(const QString &title, const QString &labelText);
    // The first `count` characters of `text`, never half of a surrogate pair (nothing for a
    // count of 0 or less).
    static QString cut(const QString &text, int count);

    // An edit of the comment: `replacement` for [position, position + length) of `current`.
    // Returns whether the edit may go in; when it may not because the comment would be too
    // long, `replacedText` is what the comment becomes (the first budget characters of the
    // changed text) and the alert is shown. Both network buttons are enabled again first.
    bool shouldChangeText(const QString &current, int position, int length,
                          const QString &replacement, QString *replacedText);
    // After an accepted edit (not a line break): the counter follows the comment.
    void commentChanged(const QString &comment);
    QString counterText() const { return m_counter; }
    static QString counterFor(int length);

    // The post of a comment.
    QString postText(const QString &comment) const;

    // The buttons.
    QString sinaButtonTitle() const;
    QString tencentButtonTitle() const;
    bool isSinaButtonEnabled() const { return m_sinaEnabled; }
    bool isTencentButtonEnabled() const { return m_tencentEnabled; }
    void sinaWeiboButtonClicked(const QString &comment);
    void tencentWeiboButtonClicked(const QString &comment);

    // Closing the screen ("返回"). A comment the reader typed (more than white space) that no
    // post has carried is not thrown away unasked: the question DiscardQuestion with "取消"
    // (the screen stays, the comment with it) and "放弃"; `leave` runs at once otherwise, or
    // on "放弃". A second close while the question is open asks nothing more.
    void close(const QString &comment, std::function<void()> leave);
    bool wouldLoseComment(const QString &comment) const;
    bool isAskingToDiscard() const { return m_discard.isAsking(); }

signals:
    // Titles, enabled buttons or the counter changed.
    void changed();

private:
    ZVRSocialAccounts *m_accounts = nullptr;
    std::shared_ptr<ZVRBook> m_book;
    QString m_selected;
    int m_contentCount = 0;
    QString m_counter = counterFor(0);
    bool m_sinaEnabled = true;
    bool m_tencentEnabled = true;
    QString m_pendingComment;
    QString m_postedComment; // the comment of the last post that went out (null: none)
    ZVRDiscardQuestion m_discard;
};
