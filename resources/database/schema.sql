-- The database template "Zevrin.sqlite": the nine base tables and the sample book's row.
-- The start-up upgrade (ZVRDBAction::startMergeData) adds the note, deleted-note, purchase and
-- price tables and the columns ZVRBookState.paragraphSchedule, ZVRBookMark.paragraphOffset and
-- ZVRPURCHASEDATA.Refusals.
-- Column names are read back by name: keep their spelling and case.

CREATE TABLE ZVRBook (
    bookID integer,
    bookServerID integer,
    bookType integer,
    downloadState integer,
    createTime text,
    title text,
    author text,
    englishTitle text,
    englishAuthor text,
    bookThumbnailURL text,
    bookSize real,
    downloadSize real,
    downloadTime text
);

CREATE TABLE ZVRBookState (
    bookID integer,
    accountID text,
    readSchedule real,
    lastReadEdition integer,
    lastReadParagraphID integer,
    lastReadChapterID integer,
    lineNumber integer,
    pageNumber integer,
    changeTimes integer,
    lastOprationTime text,
    lastReadTime text,
    serverBookId integer
);

CREATE TABLE ZVRServerBookState (
    bookServerID integer,
    accountID text,
    paragraphID integer,
    syncTime text,
    state integer,
    readSchedule real,
    chapterID integer,
    serverReadTime text
);

CREATE TABLE ZVRBookMark (
    bookMarkID integer,
    bookID integer,
    accountID text,
    location real,
    createTime text,
    paragraphID integer,
    edition integer,
    log text,
    ChapterID integer,
    lineNumber integer
);

CREATE TABLE ZVRAccount (
    accountID text PRIMARY KEY,
    fontSize integer,
    brightness real,
    nightMode integer
);

CREATE TABLE ZVRParseBook (
    parseID integer,
    bookID integer,
    epubEdition integer,
    fontSize real,
    isSaveFinished integer
);

CREATE TABLE ZVRParsePage (
    parseID integer,
    chapterID integer,
    pageID integer,
    pageOffsetX real,
    pageOffsetY real,
    pageURL text
);

CREATE TABLE ZVRTag (
    tagID text,
    tagName text
);

CREATE TABLE englishDict (
    word text,
    chinese text
);

-- The built-in sample book: local id 0, downloaded (state 4) so the bookshelf can open it.
-- Its archive "0.zip" and cover are put in place at start-up.
INSERT INTO ZVRBook (bookID, bookServerID, bookType, downloadState, createTime, title, author,
                     englishTitle, englishAuthor, bookThumbnailURL, bookSize, downloadSize,
                     downloadTime)
VALUES (0, 0, 1, 4, '2026-01-01 00:00:00', '灯塔与小船', '泽文编辑部',
        'The Lighthouse and the Little Boat', 'Zevrin Editors', '', 0.1, 0.1, '2026-01-01 00:00:00');
