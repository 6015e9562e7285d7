#pragma once

#include <QString>

#include <memory>

class ZVRBook;
class ZVRBookEdition;
class ZVRPage;

// The book on screen as the parts of a reading session read it: the book, the edition shown
// (the book's own or a copy laid out for an edition switch), the page shown and its index in that
// edition, the language read and the account the book is read with. Read only: the reading
// session answers, and its parts are given nothing more of it (what a part asks the session to do
// goes through that part's own narrow interface or callbacks). Main thread only.
class ZVRBookOnScreen {
public:
    virtual const std::shared_ptr<ZVRBook> &readingBook() const = 0;
    virtual const std::shared_ptr<ZVRBookEdition> &currentBookEdition() const = 0;
    virtual std::shared_ptr<ZVRPage> page() const = 0;
    virtual int currentIndex() const = 0;
    // 1 Chinese, 2 English.
    virtual int currentLang() const = 0;
    // "0" when nobody is signed in.
    virtual QString bookAccountId() const = 0;

protected:
    ~ZVRBookOnScreen() = default;
};
