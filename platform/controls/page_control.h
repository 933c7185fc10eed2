// SPDX-License-Identifier: GPL-3.0-or-later
// The page control of the main window: user switches only, pages placed by
// the control itself.
#pragma once

#include <QTabWidget>

#include <functional>
#include <memory>

class QStyle;

namespace belvora::controls {

// A page control whose userChanged() fires only when the user brings another
// page to the front; switches made by the program stay silent. The pages lie
// 4 pixels in from its left, right and bottom edges and 24 below its top,
// under the tabs, whatever the style would give them: a control of 556 × 340
// has pages of 548 × 312.
class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);
    ~PageControl() override;
    PageControl(const PageControl&) = delete;
    PageControl& operator=(const PageControl&) = delete;

    int addPage(QWidget* page, const QString& caption);
    void setActivePage(int index);
    [[nodiscard]] int activePage() const { return currentIndex(); }
    // Whether a switch that is not the program's may happen now: a window
    // refuses it while one of its modal windows is open. Only assistive
    // technology can switch then (a tab's press); the page it brought is
    // put back at once. Unset, every switch may happen.
    void setSwitchGuard(std::function<bool()> allowed) { switchGuard_ = std::move(allowed); }

signals:
    void userChanged();

private:
    std::unique_ptr<QStyle> pageArea_;
    bool programSwitch_ = false;
    std::function<bool()> switchGuard_;
    // The page in front, as the last switch left it.
    int shown_ = -1;
};

} // namespace belvora::controls
