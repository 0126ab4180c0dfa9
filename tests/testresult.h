#pragma once

#include <QTest>

// Fails the test with the result's own message when it holds a failure.
#define QVERIFY_RESULT(expr)                                                                       \
    do {                                                                                           \
        const auto &kvqResult_ = (expr);                                                           \
        QVERIFY2(bool(kvqResult_), qPrintable(kvqResult_.error()));                                \
    } while (false)
