/*
 * Defines the look-up's logging category; by default only warnings and above are shown.
 */
#include "weblookuplog.h"

Q_LOGGING_CATEGORY(lcWebLookup, "zr.weblookup", QtWarningMsg)
