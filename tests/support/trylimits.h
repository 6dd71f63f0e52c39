#pragma once

// Read before every test source. QtTest's QTRY macros without a limit of their own give up after
// five seconds, which a loaded machine (every core busy, the tests run side by side) can take for
// what takes a moment alone; a wait that succeeds ends as soon as its condition holds, so only a
// failing test waits the whole minute.
#include <QtTest/qtestcase.h>

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), 60000)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT((expr), (messageExpression), 60000)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), expected, 60000)
