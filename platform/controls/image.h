// SPDX-License-Identifier: GPL-3.0-or-later
// A picture drawn from a vector image, sharp at any screen scale.
#pragma once

#include <QSvgRenderer>
#include <QWidget>

namespace belvora::controls {

// An image control that draws its SVG picture into its whole area each time
// it is painted, so that a scaled screen gets as many pixels as it has,
// never a small bitmap blown up.
class Image : public QWidget {
    Q_OBJECT
public:
    explicit Image(QWidget* parent = nullptr);

    // Loads the picture from a file or resource; false when it is not a
    // picture.
    bool load(const QString& fileName);
    [[nodiscard]] bool hasPicture() const { return renderer_.isValid(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer renderer_;
};

} // namespace belvora::controls
