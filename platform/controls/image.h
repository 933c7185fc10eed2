// SPDX-License-Identifier: GPL-3.0-or-later
// A picture drawn from a vector image, sharp at any screen scale.
#pragma once

#include <QString>
#include <QSvgRenderer>
#include <QWidget>

#include <memory>

namespace belvora::controls {

// An image control that draws its SVG picture into its whole area each time
// it is painted, so that a scaled screen gets as many pixels as it has,
// never a small bitmap blown up. The picture is read when it is first
// needed, not when the window is built: most runs never show it.
class Image : public QWidget {
    Q_OBJECT
public:
    explicit Image(QWidget* parent = nullptr);
    ~Image() override;

    // The picture, from a file or resource.
    void setPicture(const QString& fileName);
    // False when there is none or the file is not a picture.
    [[nodiscard]] bool hasPicture() const { return renderer() != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The picture read, or null.
    [[nodiscard]] QSvgRenderer* renderer() const;

    QString fileName_;
    mutable std::unique_ptr<QSvgRenderer> renderer_;
};

} // namespace belvora::controls
