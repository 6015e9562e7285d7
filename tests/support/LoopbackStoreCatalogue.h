#pragma once

// What LoopbackServer::addStoreCatalogue() puts into the loopback web service: the ids tests and
// benchmarks look for.

#include <QtGlobal>

namespace zvrtest::StoreCatalogue {

// Forty books, ids FirstBook .. FirstBook + BookCount - 1. By position i (0-based):
//   i % 4 == 0  free (price 0), one full archive
//   i % 4 == 1  priced, no discount; full and trial archives
//   i % 4 == 2  discounted (type 1, a lower price); full and trial archives
//   i % 4 == 3  free for a while (discount type 1, discount price 0); full and trial archives
constexpr qint64 FirstBook = 2001;
constexpr int BookCount = 40;

// List nodes: the two home-page sections and six topics.
constexpr qint64 RecommendedNode = 110; // home section 0: 20 books
constexpr qint64 NewBooksNode = 120;    // home section 2: 24 books
constexpr qint64 FirstTopicNode = 310;  // topics 310, 320, ... 360
constexpr int TopicCount = 6;
constexpr int RecommendedBooks = 20;
constexpr int NewBooks = 24;

// Banners 11 (a book), 12 (a web page), 13 (a book).
constexpr int FirstBanner = 11;
constexpr int BannerCount = 3;

inline bool isFree(int i) {
    return i % 4 == 0;
}
inline qint64 bookId(int i) {
    return FirstBook + i;
}

} // namespace zvrtest::StoreCatalogue
