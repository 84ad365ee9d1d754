#pragma once
// Keeps tests away from the user's real folders and settings: environment variables set for
// the lifetime of a scope, and a fresh home folder with Qt's standard paths in test mode.
#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace kivtest {

// Sets (or, with no value, unsets) an environment variable and restores it at scope end.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, std::optional<QByteArray> value)
        : FName(name)
    {
        if (qEnvironmentVariableIsSet(name))
            FOld = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (FOld)
            qputenv(FName, *FOld);
        else
            qunsetenv(FName);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *FName;
    std::optional<QByteArray> FOld;
};

// HOME points at a new temporary folder and QStandardPaths runs in test mode, so documents,
// data and configuration folders all lie below Home(). Restored at scope end.
class IsolatedHome
{
public:
    IsolatedHome()
        : FHomeEnv("HOME", FDir.path().toLocal8Bit())
    {
        QStandardPaths::setTestModeEnabled(true);
    }
    ~IsolatedHome() { QStandardPaths::setTestModeEnabled(false); }

    QString Home() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    ScopedEnv FHomeEnv;
};

} // namespace kivtest
