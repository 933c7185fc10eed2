// SPDX-License-Identifier: GPL-3.0-or-later
// The page control of the main window: user switches only, pages placed by
// the control itself.
#pragma once

#include <QTabWidget>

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

signals:
    void userChanged();

private:
    std::unique_ptr<QStyle> pageArea_;
    bool programSwitch_ = false;
};

} // namespace belvora::controls
