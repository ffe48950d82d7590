#pragma once
// Comparing the play states a test polled with the ones it expects.

#include <QByteArray>
#include <QList>

namespace lumora::test {

// Against a server on this machine the opening state (9) can be over within a few milliseconds:
// a loaded machine may not poll before it has passed. So the polled states are the expected
// ones, or the expected ones without a leading 9; any other state, 10 while opening among them,
// still fails.
inline bool StatesAfterOpening(const QList<int>& polled, const QList<int>& expected) {
    return polled == expected || (expected.value(0) == 9 && polled == expected.mid(1));
}

inline QByteArray StatesText(const QList<int>& polled, const QList<int>& expected) {
    QByteArray text = "polled";
    for (const int state : polled)
        text += ' ' + QByteArray::number(state);
    text += ", expected";
    for (const int state : expected)
        text += ' ' + QByteArray::number(state);
    return text;
}

}  // namespace lumora::test

// Fails unless the polled states are the expected ones, the opening state perhaps unseen.
#define COMPARE_STATES(polled, ...)                                               \
    do {                                                                          \
        const QList<int> expectedStates = __VA_ARGS__;                            \
        QVERIFY2(::lumora::test::StatesAfterOpening(polled, expectedStates),      \
                 ::lumora::test::StatesText(polled, expectedStates).constData()); \
    } while (false)
