#pragma once
// Shared set-up of the loader tests: the system's temporary folder points into a folder of
// the test, so that the loaders' private folders can be watched as they come and go.
#include "support/IsolatedEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kivtest {

inline QString TuclFixture(const char *name)
{
    return QStringLiteral(KIV_TEST_DATA "/tucl/") + QString::fromUtf8(name);
}

struct LoaderTest : ::testing::Test {
    QTemporaryDir sandbox;    // where the test puts its files
    QTemporaryDir systemTemp; // what the loaders see as the system's temporary folder
    ScopedEnv tmpDir{"TMPDIR", systemTemp.path().toUtf8()};

    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        ASSERT_TRUE(systemTemp.isValid());
    }

    QString Sandbox(const QString &name = QString()) const { return sandbox.path() + QLatin1Char('/') + name; }
    QStringList TempEntries() const
    {
        return QDir(systemTemp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

} // namespace kivtest
