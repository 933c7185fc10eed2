// SPDX-License-Identifier: GPL-3.0-or-later
// The main of every test executable that needs Qt: one QApplication for the
// run, offscreen unless a platform is chosen.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setKeyboardInputInterval(500);
    return RUN_ALL_TESTS();
}
