#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Commands journal every change: this run's journal lives and dies with it,
    // never in the real home.
    const QTemporaryDir state;
    if (state.isValid()) {
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    }
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
