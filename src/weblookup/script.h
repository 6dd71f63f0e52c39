#pragma once

#include "netwait.h"
#include "scriptstruct.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QRegularExpression>
#include <QPointer>
#include <QScriptValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class CDataFile;
class CWebAccessManager;
class ParserHtml;
class QNetworkReply;
class QScriptEngine;
class XmlSaxHandler;

// The host in which the parts of a loaded parser file run. Its engine's global object "PTools" is
// the host itself: the properties, signals, public slots and invokable methods declared below are
// everything a part can reach. Dialogs build one host each and talk to it through its signals.
class Script : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchName READ searchName)
    Q_PROPERTY(QString searchCode READ searchCode)
    Q_PROPERTY(QString catName READ catName)
    Q_PROPERTY(QString catNameAmazon READ catName)
    Q_PROPERTY(QString langCode READ langCode)
    Q_PROPERTY(QString langCodeColnect READ langCode)
    Q_PROPERTY(QString langCodeAmazon READ langCode)
    Q_PROPERTY(QStringList rowsData READ rowsData)
    Q_PROPERTY(QString resImage READ resImage)
    Q_PROPERTY(QString operation READ operation)
    Q_PROPERTY(QString responseGroup READ responseGroup)
    Q_PROPERTY(QString searchIndex READ searchIndex)
    Q_PROPERTY(QString service READ service)
    Q_PROPERTY(QString timestamp READ timestamp)
    Q_PROPERTY(QString version READ version)
    Q_PROPERTY(QString signature READ signature)
    Q_PROPERTY(QString idType READ idType)
    Q_PROPERTY(QString itemId READ itemId)
    Q_PROPERTY(QString login READ login)
    Q_PROPERTY(QString typeCollect READ typeCollect)
    Q_PROPERTY(QVariant detailData READ detailData WRITE setDetailData)
    Q_PROPERTY(QStringList listFields READ listFields WRITE setListFields)
    Q_PROPERTY(QStringList extraKeys READ extraKeys WRITE setExtraKeys)
    Q_PROPERTY(QString requestDetail READ requestDetail WRITE setRequestDetail)

public:
    // A host for a dialog with an open collection: it can search and fetch item details.
    explicit Script(CDataFile* file, QObject* parent = nullptr);
    // A host without a collection, only for reading the parser's own field set.
    explicit Script(QObject* parent = nullptr);
    ~Script() override;

    // The parser file of a folder; one trailing "/" of the path is dropped.
    static scriptStruct loadParsers(QString folder);

    void setScript(const scriptStruct& parser);
    void initData();
    // Runs one part; true when the section and part exist (whether or not the part failed).
    bool callScript(int section, int part);

    QStringList getParserList() const { return m_parserList; }
    QStringList getParserIndex() const { return m_indexList; }
    QStringList getParserLang() const { return m_langList; }
    QString getParserSel(const QString& parser);
    QList<dataType> getFieldSetTmp();
    presStruct getPres() const;
    QString currentSection() const { return m_currentSection; }

    // Searches and detail requests.
    void setNameAndCode(const QString& name, const QString& code, const QString& parser, const QString& index,
                        const QString& language);
    void addWebId(const QString& id);
    // Ends whatever the host has under way for its dialog, whose window has closed: the search or
    // detail reply, the page being loaded and a picture or page download being waited for. Their
    // answers are dropped, and no further download starts until the next search or detail
    // request.
    void endRequests();
    void getDetailData(const QString& id);
    void getDetailDataAmazon(const QString& id, const QString& idKind);
    // Downloads a result row's thumbnail; a null pixmap when nothing usable arrived in time.
    QPixmap getImagePixmap(const QString& address);
    // Completion of a detail map: web pages, the product service.
    void parserDetail(QMap<QString, QString> map);
    void parserDetailAmazon(QMap<QString, QString> map);
    // The rating read from a reviews page with the two expressions of "Other" part 0.
    QString getRating(const QString& address);
    QString getLinks(const QString& link);
    // Fetches the item page (behind one redirection) and lets "Colnect" part 6 read it.
    void getCountry(const QString& address);
    // Download one picture into the item images when it arrives whole and decodes; otherwise
    // the reason joins the detail's image failures.
    void getImg(const QString& address);
    void getImg2(const QString& address);

    // The collectors' service: the user's list, then each new entry's detail in turn.
    void setSyncColnect(const QString& parser, const QString& index, const QString& language, const QString& user,
                        bool wishList);
    void setCheckedLink(const QStringList& links);
    // The item number of a stored link to one of the service's item pages; "" when it is none.
    QString keyColnectLinks(const QString& link);
    void setLogin(const QString& login) { m_login = login; }
    void setTypeCollect(const QString& type) { m_typeCollect = type; }
    // The service's replies: the field names of a field list ("" kept); the cells of a detail,
    // an empty cell standing for each null between groups.
    static QStringList splitFieldList(const QString& reply);
    static QStringList splitDetailCells(const QString& reply);

    // The clock that `timestamp` reads (UTC); tests fix it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Property accessors.
    QString searchName() const { return m_searchName; }
    QString searchCode() const { return m_searchCode; }
    QString catName() const { return m_catNames.value(m_searchIndex); }
    QString langCode() const { return m_langCodes.value(m_lang); }
    QStringList rowsData() const { return m_rowsData; }
    QString resImage() const { return m_resImage; }
    QString operation() const { return m_operation; }
    QString responseGroup() const { return m_responseGroup; }
    QString searchIndex() const { return m_searchIndex; }
    QString service() const { return m_service; }
    QString timestamp();
    QString version() const { return m_version; }
    QString signature() const { return QString(); }
    QString idType() const { return m_idType; }
    QString itemId() const { return m_itemId; }
    QString login() const { return m_login; }
    QString typeCollect() const { return m_typeCollect; }
    QVariant detailData() const;
    void setDetailData(const QVariant& value);
    QStringList listFields() const { return m_listFields; }
    void setListFields(const QStringList& list);
    QStringList extraKeys() const { return m_extraKeys; }
    void setExtraKeys(const QStringList& list);
    QString requestDetail() const { return m_requestDetail; }
    void setRequestDetail(const QString& address);

    QString requestUrl() const { return m_url; }
    QString requestUrl2() const { return m_url2; }
    QString requestUrl3() const { return m_url3; }
    QString keyList() const { return m_keyList; }
    QString language() const { return m_lang; }
    QString pageText() const { return m_itemPage; }

signals:
    void searchResult(QStringList images, QStringList names, QStringList ids);
    void blockInterface(bool val);
    void statusMes(QString message);
    void progress(int val, QString mes);
    void fieldsClose();
    void messageSuccessful(QString mes);
    void finishParserFieldColnect();
    void error(QString mes);
    void checkLinks(QStringList ids);
    // A detail request that ended without an item: its message says why.
    void detailFailed(QString message);

public slots:
    void setFieldsColnect(QString index);
    void setTypeOperation(QString type);
    void setLang(QString lang);
    void abort();

public:
    Q_INVOKABLE QString utf16ToString(QString text);
    Q_INVOKABLE void setParserList(QVariant list);
    Q_INVOKABLE void setParserIndex(QVariant listIndex);
    Q_INVOKABLE void setParserListColnect(QVariant listIndex);
    Q_INVOKABLE void setParserListAmazon(QVariant listIndex);
    Q_INVOKABLE void setParserLang(QVariant listLang, QVariant firstLang);
    Q_INVOKABLE void setParserLang(QVariant listLang);
    Q_INVOKABLE void setParserLangColnect(QVariant firstLang, QVariant listLang);
    Q_INVOKABLE void setParserLangAmazon(QVariant langAmazon);
    Q_INVOKABLE void setParserSel(QStringList data);
    Q_INVOKABLE void setFieldsSetTmp(QVariant data);
    Q_INVOKABLE void scriptLog(QVariant str);
    Q_INVOKABLE void setRequest(QString url, QString url2 = QString(), QString url3 = QString());
    Q_INVOKABLE void setRequestAmazonCommon(QString url);
    Q_INVOKABLE void setRequestAmazonDetail(QString url);
    Q_INVOKABLE void setFields(QVariant field, QString imgUrl, QString imgUrl2);
    Q_INVOKABLE void setSearchResult(QStringList images, QStringList names, QStringList ids);
    Q_INVOKABLE QString toBase64(QString data);
    Q_INVOKABLE void setReg(QString reg, QString reg2);
    Q_INVOKABLE QString getHtmlPage();
    Q_INVOKABLE void setCountry(QVariant country);
    Q_INVOKABLE void setTheme(QVariant theme);
    Q_INVOKABLE void setDescription(QVariant des);
    Q_INVOKABLE void setWatermark(QVariant wat);
    Q_INVOKABLE void setFieldsRequest(QString url);

private slots:
    void finishParserCommon(QList<QMap<QString, QString>> records);
    void finishParserDetail(QMap<QString, QString> map);
    void pageFailed(const QString& reason);
    void nothingDelivered();

private:
    // Ends a search with no rows, or a detail request with no item, saying why.
    void failRequest(bool search, const QString& message);
    // The message of a request that did not reach the catalogue, with the reason in a few words.
    QString unreachable(const QString& reason) const;
    // The message of an answer that came but that the parser could make nothing of.
    QString unreadable() const;
    void construct(bool withPageParser);
    int sectionIndex(const QString& name) const;
    bool runPart(const QString& section, int part);
    QString t(const QString& text) const;
    void setIndexList(const QVariant& listIndex);
    void addLanguages(const QVariant& listLang, const QVariant& firstLang, bool hasFirst);

    // Requests and replies.
    void sendSearch();
    void onFinishedSearchRec(QNetworkReply* reply, quint64 serial);
    void parseAndAddF(QNetworkReply* reply, quint64 serial);
    void imreplyFinished(QNetworkReply* reply);
    void imreplyFinished2(QNetworkReply* reply);
    void downloadImage(QString address, void (Script::*handler)(QNetworkReply*));
    // A synchronous wait that endRequests can cut short.
    CNetWait::Outcome waitFor(QNetworkReply* reply, int timeoutMs);
    static QString plainText(const QString& html);
    static QString ddText(const QVariant& value, bool* set);

    QMap<QString, int> m_sections;
    QList<QImage> m_itemImages;
    QStringList m_imageFailures; // one message per picture of the item detail that did not arrive
    QMap<QString, QString> m_itemFields;
    scriptStruct m_parser;
    QScriptEngine* m_engine = nullptr;
    QScriptValue m_tools;
    QStringList m_parserList;
    QStringList m_langList;
    QStringList m_indexList;
    QList<dataType> m_fieldSetTmp;
    QString m_url;
    QString m_url2;
    QString m_url3;
    QString m_fieldsUrl;
    QString m_reg;
    QString m_reg2;
    QString m_keyList;
    QStringList m_listFields;
    QString m_searchName;
    QString m_searchCode;
    QString m_parserName;
    QString m_lang;
    QStringList m_rowsData;
    QString m_resImage;
    QString m_idType;
    QString m_itemId;
    QString m_operation;
    QString m_responseGroup;
    QString m_searchIndex;
    QString m_service;
    QString m_timestamp;
    QString m_version;
    QString m_login;
    QString m_itemPage;
    QString m_pageCountry;
    QString m_pageThemes;
    QString m_pageDescription;
    QString m_pageWatermark;
    QStringList m_extraKeys;
    QString m_requestDetail;
    QString m_typeCollect;
    QMap<QString, QString> m_detail;
    bool m_stop = false;
    bool m_requestPending = false;
    QMap<QString, QString> m_langCodes;
    QMap<QString, QString> m_catNames;
    CWebAccessManager* m_searchManager = nullptr;
    CWebAccessManager* m_fieldsManager = nullptr;
    QPointer<QNetworkReply> m_searchReply;
    QPointer<QNetworkReply> m_detailReply;
    // Each request gets a number; a reply that arrives for an older one is dropped.
    quint64 m_searchSerial = 0;
    quint64 m_detailSerial = 0;
    // Replies that a synchronous download waits for right now.
    QList<QPointer<QNetworkReply>> m_waiting;
    bool m_ended = false;
    CDataFile* m_file = nullptr;
    std::unique_ptr<XmlSaxHandler> m_xml;
    std::unique_ptr<ParserHtml> m_html;
    QString m_currentSection;
    bool m_colnectListMode = false;
    qint32 m_listTotal = 0;
    // The key expression is built for one site and category and kept until either changes.
    QString m_keyCacheKey;
    QRegularExpression m_keyExpression;
    int m_running = 0;
    std::function<QDateTime()> m_clock;
};
