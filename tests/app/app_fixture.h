// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the window tests: a real main window over a fresh data
// folder, scripted message boxes, and helpers to click and read its lists.
#pragma once

#include "app/BelvoraJ.h"
#include "app/PoseteJ.h"
#include "app/tekst.h"
#include "platform/runtime/date_time.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/step_faults.h"
#include "tests/support/data_folder.h"
#include "tests/support/list_box_probe.h"
#include "tests/support/modal.h"
#include "tests/support/scripted_message_boxes.h"
#include "tests/support/window_parts.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace belvora::test {

using Answer = controls::MessageBoxes::Answer;

inline const QString notOpenMessage = QStringLiteral("Nije otvorena baza.");
inline QString fileErrorMessage(int number, const QString& name)
{
    return QStringLiteral("Fajl greska: ") + QString::number(number) + QStringLiteral("\r\n") + name;
}

// A real main window over a fresh data folder. Tests write the data files
// first, expect their message boxes, then start() the window.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startDir_ = QDir::currentPath();
        // The same formats whatever the machine's regional settings: the
        // defaults, separators included, under those FormCreate sets.
        savedFormats_ = runtime::formats();
        runtime::setFormats({});
    }

    void TearDown() override
    {
        if (window) {
            // Close without the exit guard's question getting in the way of
            // the next test.
            window->hide();
            window.reset();
        }
        boxes.verifyAllSeen();
        runtime::StepFaults::disarm();
        runtime::IoStatus::checkpoint();
        runtime::setClock({});
        runtime::setFormats(savedFormats_);
        QDir::setCurrent(startDir_);
        // No window or dialog may be left behind for the next test.
        for (const QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << "left open: " << w->objectName().toStdString();
    }

    // Creates and shows the window, waiting until it is exposed.
    MainWindowParts start()
    {
        window = std::make_unique<TBelvoraF>(folder.exeFolder(), boxes);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return MainWindowParts(*window);
    }

    // The parts of the window start() made.
    [[nodiscard]] MainWindowParts parts() const { return MainWindowParts(*window); }

    // Clicks entry `row` of a list on its viewport, with modifiers.
    static void clickEntry(controls::ListBox* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, entryRect(*list, row).center());
    }

    // Runs `action`, which is to open the visit editor, and `drive` on the
    // editor once it is up. `drive` is to close it; an editor it leaves open
    // fails the test and is cancelled, so that a broken case cannot hang the
    // run. Returns whether an editor came up.
    static bool withDialog(const std::function<void()>& action, const std::function<void(VisitEditorParts&)>& drive)
    {
        ModalDriver driver([&](QWidget* modal) {
            auto* dialog = qobject_cast<TPosetaF*>(modal);
            if (dialog == nullptr) {
                ADD_FAILURE() << "another modal window is up: " << modal->objectName().toStdString();
                modal->close();
                return;
            }
            VisitEditorParts parts(*dialog);
            drive(parts);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the visit editor was left open";
                parts.OtkaziB->click();
            }
        });
        action();
        QApplication::processEvents();
        return driver.ran();
    }

    static QStringList entries(const controls::ListBox* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->entryText(i);
        return out;
    }

    static QList<int> selected(const controls::ListBox* list)
    {
        QList<int> out;
        for (int i = 0; i < list->count(); ++i)
            if (list->isEntrySelected(i))
                out << i;
        return out;
    }

    DataFolder folder;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TBelvoraF> window;

private:
    QString startDir_;
    runtime::DateTimeFormats savedFormats_;
};

} // namespace belvora::test
