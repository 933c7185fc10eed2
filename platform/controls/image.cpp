// SPDX-License-Identifier: GPL-3.0-or-later
// A picture drawn from a vector image, sharp at any screen scale.
#include "platform/controls/image.h"

#include <QPainter>

namespace belvora::controls {

Image::Image(QWidget* parent)
    : QWidget(parent)
{
    // Rendering follows the picture when it changes; nothing else moves.
    connect(&renderer_, &QSvgRenderer::repaintNeeded, this, qOverload<>(&QWidget::update));
}

bool Image::load(const QString& fileName)
{
    const bool loaded = renderer_.load(fileName);
    update();
    return loaded;
}

void Image::paintEvent(QPaintEvent* /*event*/)
{
    if (!renderer_.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer_.render(&painter, QRectF(rect()));
}

} // namespace belvora::controls
