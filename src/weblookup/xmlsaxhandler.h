#pragma once

#include "scriptstruct.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QScriptProgram>
#include <QScriptValue>
#include <QString>
#include <QVariant>

#include <memory>

// The SAX classes are deprecated in Qt 5.15 but are the reader these replies are defined against.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QXmlDefaultHandler>
#include <QXmlSimpleReader>

class QScriptEngine;

// One open element of an XML reply: its qualified name and its attributes by local name.
struct ItemXml {
    QString name;
    QMap<QString, QString> attributes;
};

// Turns an XML reply of a web service into result records or item fields: for every piece of
// character data it runs a part of the parser's "ParserXml" section, which files what it wants
// with addData. Scripts reach it as "PTools" through a wrapper that shows only the script members.
class XmlSaxHandler : public QObject, public QXmlDefaultHandler
{
    Q_OBJECT
public:
    explicit XmlSaxHandler(QObject* parent = nullptr);
    ~XmlSaxHandler() override;

    void setScript(const scriptStruct& parser, int section);
    // Parses the whole reply and emits the result, or replyUnreadable for a reply that is no
    // well-formed XML, before it returns; nothing while no section is set.
    void setData(const QByteArray& data, REQUEST_TYPE type);
    int requestType() const { return m_requestType; }
    void setEtalonIsbn(const QString& isbn);

    bool startElement(const QString& namespaceURI, const QString& localName, const QString& qName,
                      const QXmlAttributes& atts) override;
    bool endElement(const QString& namespaceURI, const QString& localName, const QString& qName) override;
    bool characters(const QString& ch) override;
    bool fatalError(const QXmlParseException& exception) override;
    bool endDocument() override;

    // Script members.
    QString currentData() const { return m_currentData; }
    QString nameXml(int index) const;
    QString attrXmlValue(int index, const QString& attr) const;
    void addData(const QString& key, const QString& data);
    void setBlockItem(const QString& block) { m_blockItem = block; }
    bool isIsbn() const;
    void setCurrentIsbn(const QString& isbn) { m_currentIsbn = isbn; }
    void scriptLog(const QVariant& str) const;

    QScriptEngine* engine() const { return m_engine; }
    // Parts are compiled once and kept; off evaluates the text at every event (for measuring).
    void setCompiledParts(bool on) { m_compiled = on; }
    QString blockItem() const { return m_blockItem; }

signals:
    void finishParserCommon(QList<QMap<QString, QString>> records);
    void finishParserDetail(QMap<QString, QString> record);
    // The reply was empty or no well-formed XML; no result follows.
    void replyUnreadable();

private:
    bool callScript(int section, int part);

    QList<ItemXml> m_open;
    int m_requestType = REQUEST_LIST;
    std::unique_ptr<QXmlSimpleReader> m_reader;
    QScriptEngine* m_engine;
    QScriptValue m_tools;
    scriptStruct m_parser;
    int m_section = -1;
    QList<QMap<QString, QString>> m_results;
    QMap<QString, QString> m_record;
    QString m_blockItem;
    QString m_currentData;
    QString m_etalonIsbn;
    QString m_currentIsbn;
    // A part runs once per character event: each is compiled once per parser.
    QHash<QPair<int, int>, QScriptProgram> m_programs;
    bool m_compiled = true;
};

QT_WARNING_POP
