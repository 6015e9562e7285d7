#include "ZVRRootViewController.h"

#include "Logic/HomePage/ZVRWelcomeModel.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/Requests/ZVRUpdateBook.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/Transition.h"
#include "Utils/ZVRAlertUtil.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRData.h"
#include "Utils/ZVREPub.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRZipArchive.h"
#include "Views/Reading/ZVRReadingMath.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Store/Tabbar/ALTabBarController.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

using namespace platform::ui;
namespace RM = ZVRReadingMath;

namespace {
QString accountIdOrZero() {
    const QString id = platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
    return id.isEmpty() ? QStringLiteral("0") : id;
}
} // namespace

ZVRRootViewController::ZVRRootViewController(QObject *parent) : ViewController(parent) {}

ZVRRootViewController::~ZVRRootViewController() {
    ZVREventManager::Unregister(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    releaseDrivers();
}

void ZVRRootViewController::viewDidLoad() {
    // 1. No book is being opened; the bar stays hidden over a white background.
    m_isReading = false;
    m_bookState.reset();
    m_updateBook.reset();
    auto *nav = navigationController();
    if (nav) {
        nav->setNavigationBarHidden(true);
        QPalette pal = nav->view()->palette();
        pal.setColor(QPalette::Window, Qt::white);
        nav->view()->setPalette(pal);
        nav->view()->setAutoFillBackground(true);
    }

    // 2. The notifications the hub answers.
    ZVREventManager::Register(this, &ZVRRootViewController::startReadingBook,
                              QStringLiteral("StartReadingEvent"));
    ZVREventManager::Register(this, &ZVRRootViewController::tabBarChanged,
                              QStringLiteral("exitBookshelf"));
    ZVREventManager::Register(this, &ZVRRootViewController::goBookshelfView,
                              QStringLiteral("goBookshelfView"));
    ZVREventManager::Register(
        this, [this](const platform::Notification &) { updateUIWithNetWorkState(); },
        QStringLiteral("updateStore"));
    ZVREventManager::Register(
        this, [this](const platform::Notification &) { exitReadingBook(); },
        QStringLiteral("ExitReadingEvent"));
    ZVREventManager::Register(this, &ZVRRootViewController::fontSizeChanged,
                              QStringLiteral("FONTSIZECHANGED"));
    ZVREventManager::Register(
        this, [this](const platform::Notification &) { stopPaging(); },
        QStringLiteral("STOPPAGING"));
    ZVREventManager::Register(this, &ZVRRootViewController::showLoginView,
                              QStringLiteral("ShowLoginViewEvent"));
    ZVREventManager::Register(this, &ZVRRootViewController::goHomeView,
                              QStringLiteral("goHomeView"));
    ZVREventManager::Register(this, &ZVRRootViewController::exitHomePage,
                              QStringLiteral("exitHomePage"));
    ZVREventManager::Register(this, &ZVRRootViewController::goSettingView,
                              QStringLiteral("goSettingView"));
    ZVREventManager::Register(this, &ZVRRootViewController::exitSetting,
                              QStringLiteral("exitSetting"));

    // 3. The network as it is now.
    m_networkStatusAtLoad = int(ZVRCheckNetwork::curNetworkStatus());

    // 4.-6. The bookshelf and the store's tab controller.
    m_bookshelfViewController = makeBookshelf();
    m_storeTabBarController = new ALTabBarController(this);
    m_storeTabBarController->setDelegate(this);
    reloadBookshelfList();

    // 8. The store at the bottom of the stack.
    if (nav)
        nav->pushViewController(m_storeTabBarController, false);

    // 9.-10. First-run bookkeeping: the guide once per installation (shown once the window
    // holds the screens, above them).
    auto &defaults = platform::UserDefaults::standard();
    if (ZVRWelcomeModel::shouldShowGuide()) {
        ZVRWelcomeModel::noteGuideShown();
        QTimer::singleShot(0, this, [this]() { presentWelcome(); });
    }
    if (m_networkStatusAtLoad != 0 && !defaults.hasKey(QStringLiteral("isFirst")))
        writeFirstRunDefaults();

    // 11. The bookshelf over the store: the first screen the user sees.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookshelfView"));
}

void ZVRRootViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void ZVRRootViewController::presentWelcome() {
    m_welcomeViewController = new ZVRWelcomeViewController(this);
    m_welcomeViewController->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
    presentViewController(m_welcomeViewController, false);
}

void ZVRRootViewController::writeFirstRunDefaults() {
    auto &defaults = platform::UserDefaults::standard();
    defaults.setObject(QStringLiteral("isFirst"), QStringLiteral("Yes"));
    defaults.setObject(QStringLiteral("autoPush"), true);
    defaults.setObject(QStringLiteral("autoSync"), true);
    defaults.setObject(QStringLiteral("gestureType"), 0);
    defaults.synchronize();
}

// ---------------------------------------------------------------------------------------------
// Switching between the bookshelf and the store

ZVRBookshelfViewController *ZVRRootViewController::makeBookshelf() {
    return new ZVRBookshelfViewController(this);
}

void ZVRRootViewController::reloadBookshelfList() {
    if (m_bookshelfViewController)
        m_bookshelfViewController->getLocalBooks();
}

void ZVRRootViewController::reloadBookshelfTable() {
    if (m_bookshelfViewController)
        m_bookshelfViewController->updateTableView();
}

void ZVRRootViewController::goBookshelfView(const platform::Notification &n) {
    auto *nav = navigationController();
    if (!nav || !m_bookshelfViewController)
        return;
    nav->addTransition(Transition::Kind::Cube, Transition::Direction::FromRight, 0.5);
    reloadBookshelfList();
    const QString home = n.userInfo.value(QStringLiteral("home")).toString();
    const bool onStack = nav->viewControllers().contains(m_bookshelfViewController.data());
    if (home == QLatin1String("10") || home == QLatin1String("20")) {
        reloadBookshelfTable();
        if (onStack) {
            nav->popToViewController(m_bookshelfViewController, false);
            return;
        }
        nav->pushViewController(m_bookshelfViewController, false);
        return;
    }
    reloadBookshelfTable();
    // Shown once: a second request while the bookshelf is on the stack goes back to it.
    if (onStack)
        nav->popToViewController(m_bookshelfViewController, true);
    else
        nav->pushViewController(m_bookshelfViewController, true);
}

void ZVRRootViewController::tabBarChanged(const platform::Notification &n) {
    auto *nav = navigationController();
    // A request from a bookshelf that has already left (a second touch while it goes) would
    // take the store off the stack too.
    if (!nav || !m_bookshelfViewController ||
        !nav->viewControllers().contains(m_bookshelfViewController.data()))
        return;
    QPointer<ZVRBookshelfViewController> leaving = m_bookshelfViewController;
    m_bookshelfViewController = makeBookshelf();
    nav->addTransition(Transition::Kind::Cube, Transition::Direction::FromLeft, 0.5);
    if (n.userInfo.value(QStringLiteral("tab")).toString() == QLatin1String("10")) {
        const auto stack = nav->viewControllers();
        if (stack.size() > 1)
            nav->popToViewController(stack.at(1), true);
        if (m_storeTabBarController) {
            m_storeTabBarController->setSelectedIndex(0);
            m_currentTab = 0;
        }
    } else {
        nav->popViewController(true);
    }
    // The screen that left goes once it is off the stack.
    if (leaving && !nav->viewControllers().contains(leaving.data()))
        leaving->deleteLater();
}

void ZVRRootViewController::updateUIWithNetWorkState() {
    if (m_storeTabBarController)
        m_storeTabBarController->setTabBarEnable(ZVRCheckNetwork::curNetworkStatus() != 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// The start menu, the settings and the login screen

void ZVRRootViewController::goHomeView(const platform::Notification &) {
    auto *nav = navigationController();
    if (!nav)
        return;
    auto *home = new ZVRHomePageViewController();
    home->setAccountid(accountIdOrZero());
    if (m_bookOpenedSinceLaunch)
        home->setBookid(m_bookID);
    m_homePageViewController = home;
    nav->pushViewController(home, true);
}

void ZVRRootViewController::exitHomePage(const platform::Notification &) {
    reloadBookshelfList();
    reloadBookshelfTable();
}

void ZVRRootViewController::goSettingView(const platform::Notification &n) {
    auto *nav = navigationController();
    if (!nav)
        return;
    nav->addTransition(Transition::Kind::Cube, Transition::Direction::FromLeft, 0.5);
    auto *settings = new ZVRSettingViewController();
    settings->setFromWhere(n.object.toString());
    m_settingViewController = settings;
    nav->pushViewController(settings, true);
}

void ZVRRootViewController::exitSetting(const platform::Notification &n) {
    if (auto *nav = navigationController())
        nav->addTransition(Transition::Kind::Cube, Transition::Direction::FromRight, 0.5);
    if (n.object.toString() == QLatin1String("fromReading") && m_readingViewController)
        m_readingViewController->refreshViews();
}

void ZVRRootViewController::showLoginView(const platform::Notification &n) {
    auto *nav = navigationController();
    if (!nav)
        return;
    auto *login = new ZVRLogInViewController();
    login->setType(n.object.toMap().value(QStringLiteral("login")).toString());
    m_logInViewController = login;
    nav->setNavigationBarHidden(false);
    nav->pushViewController(login, true);
}

bool ZVRRootViewController::tabBarControllerShouldSelectViewController(TabBarController *tbc,
                                                                       ViewController *vc) {
    Q_UNUSED(vc);
    auto *store = qobject_cast<ALTabBarController *>(tbc);
    if (store && store->willSelectIndex() == kBookshelfTabIndex) {
        goBookshelfView(platform::Notification{});
        store->setSelectedIndex(m_currentTab);
    }
    return true;
}

void ZVRRootViewController::tabBarControllerDidSelectViewController(TabBarController *tbc,
                                                                    ViewController *vc) {
    Q_UNUSED(vc);
    if (!tbc)
        return;
    if (tbc->selectedIndex() != kBookshelfTabIndex)
        m_currentTab = tbc->selectedIndex();
}

QWidget *ZVRRootViewController::overlayHost() {
    if (auto *nav = navigationController())
        return nav->view();
    return view();
}

// ---------------------------------------------------------------------------------------------
// The road from a request to a reading screen

void ZVRRootViewController::startReadingBook(const platform::Notification &n) {
    if (m_isReading)
        return;
    m_isReading = true;
    addWaitingHud();
    m_bookID = n.object.toMap().value(QStringLiteral("bookID")).toString().toLongLong();
    m_bookOpenedSinceLaunch = true;

    // The account's settings record; a new one for an account seen for the first time.
    const QString accountId = accountIdOrZero();
    auto &db = ZVRDBAction::sharedDBAction();
    m_account = db.queryAccountByAccountID(accountId);
    if (!m_account) {
        m_account = std::make_shared<ZVRAccount>();
        m_account->accountID = accountId;
        m_account->fontSize = 100;
        m_account->brightness = 1.0f;
        m_account->nightMode = 0;
        db.saveAccount(*m_account);
        platform::UserDefaults::standard().setObject(QStringLiteral("accountID"), accountId);
    }

    // A newer position kept from the server is offered.
    m_updateBook = db.queryServerBookStartByBookID(m_bookID, accountId);
    if (!m_updateBook || m_updateBook->bookId == 0 ||
        m_updateBook->timestamp == QLatin1String("0")) {
        readBookByReadSchedule();
        return;
    }
    const auto local = db.queryBookState(m_bookID, accountId);
    if (RM::shouldOfferServerPosition(m_updateBook->timestamp, bool(local),
                                      local ? local->lastReadTime : QString(),
                                      local ? local->lastOprationTime : QString()))
        popOutAlertToCover();
    else
        readBookByReadSchedule();
}

void ZVRRootViewController::popOutAlertToCover() {
    auto *alert = new AlertView(QString(),
                                QStringLiteral("是否同步最新进度?\n更新时间:%1")
                                    .arg(m_updateBook ? m_updateBook->timestamp : QString()),
                                this, QStringLiteral("取消"), {QStringLiteral("确定")});
    alert->setTag(kProgressAlertTag);
    alert->show();
}

void ZVRRootViewController::alertViewClickedButtonAtIndex(AlertView *alert, int buttonIndex) {
    if (!alert || alert->tag() != kProgressAlertTag)
        return;
    if (buttonIndex == 1)
        updateLocalBookStateAndRead();
    else
        readBookByReadSchedule();
}

void ZVRRootViewController::updateLocalBookStateAndRead() {
    if (m_updateBook && !ZVRDBAction::sharedDBAction().updateLocalBookState(*m_updateBook))
        ZVRLOG(QStringLiteral("the server's reading position was not adopted"));
    m_updateBook.reset();
    readBookByReadSchedule();
}

void ZVRRootViewController::readBookByReadSchedule() {
    m_bookState = ZVRDBAction::sharedDBAction().queryBookState(m_bookID, accountIdOrZero());
    if (m_bookState && m_account) {
        m_account->readingProgress = m_bookState->readSchedule;
        m_account->lastReadTime = QDateTime::fromString(m_bookState->lastOprationTime,
                                                        QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    startUnZipReadingBook();
}

QStringList ZVRRootViewController::operateBookZipFile(qint64 bookId) {
    const QString id = QString::number(bookId);
    const QString zip = ZVRFileManager::getBookCoverFilePath(bookId, id + QStringLiteral(".zip"));
    const QString folder = QFileInfo(zip).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        ZVRLOG(QStringLiteral("this book is not saved in local"));
        return {};
    }
    if (!QFileInfo::exists(zip)) {
        ZVRLOG(QStringLiteral("this book's zip is not saved in local"));
        return {};
    }
    if (!ZVRZipArchive::canOpen(zip))
        return {};
    m_epubPath = folder + u'/' + id;
    if (QFileInfo::exists(m_epubPath))
        QDir(m_epubPath).removeRecursively();
    const ZVRZipArchive::Result r = ZVRZipArchive::extract(zip, m_epubPath + u'/');
    if (!r.ok()) {
        ZVRLOG(QStringLiteral("Error while unzipping the epub: %1").arg(r.message));
        ZVRAlertUtil::showUnzipErrorAlert();
    }
    QStringList names;
    const QStringList all =
        QDir(m_epubPath).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : all)
        if (name.endsWith(QLatin1String("zh.epub")) || name.endsWith(QLatin1String("en.epub")))
            names << name;
    return names;
}

void ZVRRootViewController::startUnZipReadingBook() {
    const int language = m_bookState ? m_bookState->languageType : 1;
    const int startChapter = m_bookState ? m_bookState->chapterNo : 0;
    auto &db = ZVRDBAction::sharedDBAction();
    const auto row = db.queryBookByID(m_bookID);
    const QStringList names = row ? operateBookZipFile(m_bookID) : QStringList();
    if (!row)
        ZVRLOG(QStringLiteral("this book is not saved in local"));
    m_editionNumber = int(names.size());
    if (m_editionNumber == 0) {
        m_isReading = false;
        showAlertPage(QStringLiteral("书本解压错误"));
        return;
    }

    m_readingBook = ZVRBook::init();
    m_readingBook->bookId = row->bookId;
    m_readingBook->bookServerId = row->bookServerId;
    m_readingBook->bookPriceRMB = row->bookPriceRMB;
    m_readingBook->bookPriceUSD = row->bookPriceUSD;
    m_readingBook->discountPriceRMB = row->discountPriceRMB;
    m_readingBook->discountPriceUSD = row->discountPriceUSD;
    m_readingBook->discountType = row->discountType;
    m_readingBook->bookType = row->bookType;
    m_readingBook->bookChineseTitle = RM::unescapeTitle(row->bookChineseTitle);
    m_readingBook->bookEnglishTitle = RM::unescapeTitle(row->bookEnglishTitle);
    m_readingBook->bookAccount = m_account;

    releaseDrivers();
    const int fontSize = m_account ? m_account->fontSize : 100;
    auto start = [&](int lang, const QString &path) -> ZVRData * {
        auto driver = std::make_unique<ZVRData>();
        driver->setFChapterId(startChapter);
        driver->setBookId(int(m_bookID));
        ZVRData *raw = driver.get();
        (lang == 1 ? m_dataChinese : m_dataEnglish) = std::move(driver);
        raw->loadEpub(QUrl::fromLocalFile(path), lang, fontSize, -1);
        return raw;
    };

    ZVRData *driver = nullptr;
    int startedLanguage = 1;
    if (m_editionNumber == 1) {
        const QString name = names.first();
        if (name.endsWith(QLatin1String("en.epub"))) {
            m_enEPath = m_epubPath + u'/' + name;
            m_chEPath.clear();
            startedLanguage = 2;
            driver = start(2, m_enEPath);
        } else {
            m_chEPath = m_epubPath + u'/' + name;
            m_enEPath.clear();
            startedLanguage = 1;
            driver = start(1, m_chEPath);
        }
    } else {
        const bool secondIsZh = names.value(1).endsWith(QLatin1String("zh.epub"));
        const QString zh = secondIsZh ? names.value(1) : names.value(0);
        const QString en = secondIsZh ? names.value(0) : names.value(1);
        m_chEPath = m_epubPath + u'/' + zh;
        m_enEPath = m_epubPath + u'/' + en;
        if (language == 2) {
            startedLanguage = 2;
            driver = start(2, m_enEPath);
        } else {
            startedLanguage = 1;
            driver = start(1, m_chEPath);
        }
    }
    if (!driver || !driver->loadedEpub() || !driver->loadedEpub()->epubValid) {
        m_isReading = false;
        showAlertPage(QStringLiteral("本书文件无效"));
        return;
    }
    driver->setDelegate(this);
    const auto edition = startedLanguage == 1 ? m_readingBook->chineseBookEdition
                                              : m_readingBook->englishBookEdition;
    edition->chapters = driver->loadedEpub()->spineArray;
}

void ZVRRootViewController::openBook(const QList<std::shared_ptr<ZVRPage>> &pages, int language) {
    if (!m_readingBook)
        return;
    const auto edition =
        language == 1 ? m_readingBook->chineseBookEdition : m_readingBook->englishBookEdition;
    edition->pageArray.append(pages);

    auto *nav = navigationController();
    if (m_readingViewController) {
        if (m_isRefreshByFont) {
            m_readingViewController->refreshByFont();
            m_isRefreshByFont = false;
        }
        m_readingViewController = nullptr;
    }

    auto *reading = new ZVRReadingViewController();
    reading->readingBook = m_readingBook;
    reading->canChange = m_editionNumber == 2;
    reading->chineseEpubPath = m_chEPath;
    reading->englishEpubPath = m_enEPath;
    m_chEPath.clear();
    m_enEPath.clear();
    reading->currentBookEdition = edition;
    reading->currentLang = language == 1 ? 1 : 2;
    edition->allFilesParsed = false;
    if (ZVRData *driver = language == 1 ? m_dataChinese.get() : m_dataEnglish.get())
        driver->setDelegate(reading);
    m_readingViewController = reading;
    reading->currentIndex = m_bookState ? shouldJumpToPage() : 0;

    if (m_hud)
        m_hud->hide(false);
    ProgressHUD::hideAllHUDsForView(overlayHost(), false);
    m_hud = nullptr;
    reading->refreshViews();

    if (edition->chapters.size() == 1) {
        edition->allFilesParsed = true;
        if (m_editionNumber == 2)
            reading->analyzeAnotherEdition(language == 1 ? 2 : 1);
    }
    if (nav) {
        const bool night =
            platform::UserDefaults::standard().boolForKey(QStringLiteral("nightMode"));
        QPalette pal = nav->view()->palette();
        pal.setColor(QPalette::Window, night ? QColor(38, 38, 38) : QColor(246, 242, 230));
        nav->view()->setPalette(pal);
        nav->view()->setAutoFillBackground(true);
        nav->pushViewController(reading, false);
    } else {
        reading->setParent(this);
    }
}

int ZVRRootViewController::shouldJumpToPage() const {
    if (!m_bookState || !m_readingViewController || !m_readingViewController->currentBookEdition)
        return 0;
    const auto &chapters = m_readingViewController->currentBookEdition->chapters;
    std::shared_ptr<ZVRChapter> chapter;
    for (const auto &c : chapters)
        if (c && c->serverChapterId() == m_bookState->chapterNo) {
            chapter = c;
            break;
        }
    if (!chapter)
        chapter = chapters.value(0);
    if (!chapter)
        return 0;
    std::optional<int> paragraphPage;
    for (const auto &p : chapter->paragraphArray())
        if (p && p->paragraphId == m_bookState->paragraphNo) {
            paragraphPage = p->paragraphStartPage;
            break;
        }
    return RM::startPage(!m_bookState->lastOprationTime.isEmpty(), m_bookState->pageNumber,
                         paragraphPage, int(chapter->pageArray().size()));
}

void ZVRRootViewController::addWaitingHud() {
    m_hud = ProgressHUD::showHUDAddedTo(overlayHost(), true);
}

void ZVRRootViewController::showAlertPage(const QString &message) {
    m_messages << message;
    if (m_hud)
        m_hud->hide(false);
    m_hud = nullptr;
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(overlayHost(), true);
    hud->setMode(ProgressHUD::Mode::Text);
    hud->setLabelText(message);
    hud->hide(true, 2.0);
}

void ZVRRootViewController::exitReadingBook() {
    m_isReading = false;
}

void ZVRRootViewController::releaseDrivers() {
    for (auto *d : {&m_dataChinese, &m_dataEnglish})
        if (*d) {
            (*d)->setDelegate(nullptr);
            (*d)->stopPaging();
            d->reset();
        }
}

void ZVRRootViewController::stopPaging() {
    if (m_dataChinese)
        m_dataChinese->stopPaging();
    if (m_dataEnglish)
        m_dataEnglish->stopPaging();
}

void ZVRRootViewController::fontSizeChanged(const platform::Notification &n) {
    auto &db = ZVRDBAction::sharedDBAction();
    auto account = db.queryAccountByAccountID(accountIdOrZero());
    if (!account) {
        account = std::make_shared<ZVRAccount>();
        account->accountID = accountIdOrZero();
    }
    account->fontSize = n.userInfo.value(QStringLiteral("fontSize")).toInt();
    db.saveAccount(*account);
    m_account = account;
    m_isRefreshByFont = true;
    if (m_readingViewController) {
        m_readingViewController->saveReadingProgress();
        m_readingViewController->refreshViews();
    }
    stopPaging();
    addWaitingHud();
    platform::Timer::singleShot(100, this, [this] { readBookByReadSchedule(); });
}
