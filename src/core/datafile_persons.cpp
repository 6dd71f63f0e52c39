#include "datafile.h"

#include "appsettings.h"

namespace {

QString naturalName(const QString& givenNames, const QString& surname)
{
    // simplified() also drops the blank in front of a surname without given names.
    return (givenNames + QLatin1Char(' ') + surname).simplified();
}

QString sortKey(const QString& givenNames, const QString& surname)
{
    return (surname + QLatin1Char(',') + givenNames).simplified();
}

QString sortedName(const QString& givenNames, const QString& surname)
{
    return givenNames.isEmpty() ? surname : surname + QStringLiteral(", ") + givenNames;
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The cipher carries 8-bit codes in a zero-terminated buffer of 4096 bytes that holds the text
// twice: anything else would be stored in a form that no typed password matches again.
bool cipherCanCarry(const QString& password)
{
    if (password.size() > 2046)
        return false;
    for (const QChar c : password) {
        if (c.unicode() == 0 || c.unicode() > 0xFF)
            return false;
    }
    return true;
}

} // namespace

QString CDataFile::addPerson(QString name)
{
    const QStringList parts = name.split(QLatin1Char(','));
    const bool sortedForm = parts.size() > 1;
    QString givenNames;
    QString surname;
    if (sortedForm) {
        surname = parts.at(0).simplified();
        givenNames = parts.at(1).simplified();
    } else {
        QStringList words = name.simplified().split(QLatin1Char(' '));
        surname = words.takeLast();
        givenNames = words.join(QLatin1Char(' '));
    }
    if (givenNames.isEmpty() && surname.isEmpty())
        return QString();

    const QString natural = naturalName(givenNames, surname);
    const QString key = sortKey(givenNames, surname);
    for (const sPersonInfo& person : qAsConst(doc.persons)) {
        const QString personNatural = naturalName(person.givenNames, person.surname);
        if (sameText(personNatural, natural))
            return personNatural;
        if (sameText(person.fullName, natural))
            return person.fullName;
        if (sameText(sortKey(person.givenNames, person.surname), key))
            return sortedName(person.givenNames, person.surname);
    }

    sPersonInfo person;
    person.givenNames = givenNames;
    person.surname = surname;
    int at = 0;
    while (at < doc.persons.size()
           && sortKey(doc.persons.at(at).givenNames, doc.persons.at(at).surname).compare(key, Qt::CaseInsensitive) <= 0)
        ++at;
    doc.persons.insert(at, person);
    return sortedForm ? sortedName(givenNames, surname) : natural;
}

bool CDataFile::setPassword(QString password)
{
    if (isDocEmpty())
        return false;
    if (password.isEmpty()) {
        doc.passwordFlag = 0;
        doc.password.clear();
        return true;
    }
    if (!settings || !cipherCanCarry(password))
        return false;
    QString enciphered = password;
    settings->eString(enciphered, password);
    // A password that does not read back as itself (the cipher turns its stand-in for an empty
    // text into an empty one) would lock the collection for good.
    QString readBack = enciphered;
    if (!settings->dString(readBack, password) || readBack != password)
        return false;
    doc.passwordFlag = 1;
    doc.password = enciphered;
    return true;
}

bool CDataFile::checkPassword(QString candidate, QString stored)
{
    if (stored.isEmpty()) {
        if (doc.passwordFlag == 0 || doc.password.isEmpty())
            return true;
        if (!settings)
            return false;
        // A stored text too short to decipher comes back unchanged; it must not pass as a match.
        QString plain = doc.password;
        return settings->dString(plain, candidate) && !plain.isEmpty() && plain == candidate;
    }
    if (candidate.isEmpty() || !settings)
        return false;
    QString plain = stored;
    return settings->dString(plain, candidate) && plain == candidate;
}
