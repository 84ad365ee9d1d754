#include <QApplication>
#include <gtest/gtest.h>

// Every test binary runs headless on Qt's offscreen platform with a real QApplication, so
// timers, posted events and painting behave as in the program.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
