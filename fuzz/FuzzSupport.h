#pragma once
// What fuzz targets share: a GUI application on the offscreen platform, made once, for the
// readers that need one (pictures, key names).
#include <QGuiApplication>

inline void EnsureGuiApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);
}
