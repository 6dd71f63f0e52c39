#pragma once

#include <QLoggingCategory>

// What parser scripts log and why they failed: off unless asked for with
// QT_LOGGING_RULES="zr.weblookup.debug=true", since a script's text can carry page data.
Q_DECLARE_LOGGING_CATEGORY(lcWebLookup)
