// SPDX-License-Identifier: GPL-3.0-or-later
// A picture drawn sharp at any screen scale, from bitmaps of several sizes.
#pragma once

#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace belvora::controls {

// An image control that fills its whole area with its picture each time it
// is painted. The picture comes as the same image rendered at several pixel
// sizes; the one the screen needs is drawn as it is, so that a scaled screen
// gets as many pixels as it has, and a size between two is the next larger
// one scaled down smoothly, never a small bitmap blown up. The files are
// read when the picture is first needed, not when the window is built: most
// runs never show it.
class Image : public QWidget {
    Q_OBJECT
public:
    explicit Image(QWidget* parent = nullptr);
    ~Image() override;

    // The picture, as files or resources of one image at different sizes.
    void setPicture(const QStringList& fileNames);
    // False when there is none or no file is a picture.
    [[nodiscard]] bool hasPicture() const { return !picture().isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] const QIcon& picture() const;

    QStringList fileNames_;
    mutable std::optional<QIcon> picture_;
};

} // namespace belvora::controls
