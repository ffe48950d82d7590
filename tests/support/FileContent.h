#pragma once
// Whole-file reads and writes for tests that look at the bytes of files.

#include <QFile>
#include <QTest>

namespace lumora::test {

// Creates or replaces the file at `path` with `content`; fails the test when it cannot.
inline void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// The bytes of the file at `path`; empty when there is none.
inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace lumora::test
