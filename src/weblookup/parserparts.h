#pragma once

#include <QString>

// The sections and part numbers the program runs of a parser file. Which part runs when, what
// the host has set before and what the part is to call back is a fixed contract with the
// downloaded scripts; every caller names the part through these constants.
namespace ParserParts {

inline QString initSection() { return QStringLiteral("Init"); }
inline QString xmlSection() { return QStringLiteral("ParserXml"); }
inline QString amazonSection() { return QStringLiteral("Amazon"); }
inline QString colnectSection() { return QStringLiteral("Colnect"); }
inline QString otherSection() { return QStringLiteral("Other"); }
// A parser of an older kind that the add-from-web dialog runs in its own engine.
inline QString goodreadsSection() { return QStringLiteral("Goodreads[#].COM"); }

// "Init": offered parsers (calls setParserList); the parser's field-set template (setFieldsSetTmp).
constexpr int InitParserList = 0;
constexpr int InitFieldSet = 1;

// Every parser section P: choose indexes and languages (setParserIndex, setParserLang ...).
constexpr int ChooseParser = 0;
// P: the key list (setParserSel); for "Amazon" part AmazonKeyList instead.
constexpr int ParserKeyList = 1;
// P of web-page parsers: search request (setRequest), search page read (setRequest with records),
// detail request (sets requestDetail), detail page read (setRequest with one map), detail map
// rewritten (detailData).
constexpr int PageSearchRequest = 2;
constexpr int PageSearchRead = 3;
constexpr int PageDetailRequest = 4;
constexpr int PageDetailRead = 5;
constexpr int PageDetailRewrite = 6;

// "Amazon": search by title; by code, also the detail request; the key list.
constexpr int AmazonTitleRequest = 1;
constexpr int AmazonCodeRequest = 2;
constexpr int AmazonKeyList = 3;

// "ParserXml": each text of a list reply; of a detail reply (addData).
constexpr int XmlListText = 0;
constexpr int XmlDetailText = 1;

// "Colnect": search request; search or list reply (setSearchResult); detail reply (setFields);
// field list request (setFieldsRequest); user list request; item page read (setCountry ...);
// field list reply (may rewrite listFields).
constexpr int ColnectSearchRequest = 1;
constexpr int ColnectSearchReply = 2;
constexpr int ColnectDetailReply = 3;
constexpr int ColnectFieldListRequest = 4;
constexpr int ColnectUserListRequest = 5;
constexpr int ColnectItemPage = 6;
constexpr int ColnectFieldListReply = 7;

// "Other": before a rating page is read (setReg).
constexpr int OtherRatingExpressions = 0;

} // namespace ParserParts
