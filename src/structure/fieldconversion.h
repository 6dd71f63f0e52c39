#pragma once

#include <QString>

// How a stored value survives a change of its field's entry type: the old value is read as a
// text and a number, and the value of the new type is built from those two. Types with nothing
// sensible to carry (image lists, tags, ratings, authors, ...) start from their default.
class CFieldConversion
{
public:
    // Packed dates and times travel as these texts.
    static const QString datePattern; // "dd.MM.yyyy"
    static const QString timePattern; // "HH:mm"

    // The text and the number an old value of the given type yields; "" and 0 for the types
    // that yield nothing, and for a missing value. A Formula value of a field of text results
    // (textResult) yields the text it shows.
    static void readValue(const void* value, int type, QString& text, double& number, bool textResult = false);
    // Sets a new value object of the given type (made by CDataFile::newField) from the text
    // and the number. Types that take nothing keep their default.
    static void buildValue(void* value, int type, const QString& text, double number);
    // Whether buildValue sets a value of this type from the text and the number; the other types
    // keep their default, which may show (one star) but holds nothing of the old value.
    static bool takesValue(int type);
    // A new value object of newType converted from the old value; the old one is not freed.
    static void* convert(const void* value, int oldType, int newType, bool textResult = false);

    // The nearest int, halves upward; NaN gives 0 and values beyond the int range stop at its
    // ends.
    static int roundToInt(double number);
    // The packed date for a "dd.MM.yyyy" text; -1 (no date) when the text is not such a date.
    static int parseDate(const QString& text);
};
