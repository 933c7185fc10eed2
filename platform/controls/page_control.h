#pragma once

#include <QTabWidget>

namespace belvora::controls {

// A page control whose userChanged() fires only when the user brings another
// page to the front; switches made by the program stay silent.
class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    int addPage(QWidget* page, const QString& caption);
    void setActivePage(int index);
    [[nodiscard]] int activePage() const { return currentIndex(); }

signals:
    void userChanged();

private:
    bool programSwitch_ = false;
};

} // namespace belvora::controls
