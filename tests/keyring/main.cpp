#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Qt's GLib event loop also runs libsecret's replies.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
