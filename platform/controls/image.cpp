// SPDX-License-Identifier: GPL-3.0-or-later
// A picture drawn from a vector image, sharp at any screen scale.
#include "platform/controls/image.h"

#include <QPainter>

namespace belvora::controls {

Image::Image(QWidget* parent)
    : QWidget(parent)
{
}

Image::~Image() = default;

void Image::setPicture(const QString& fileName)
{
    fileName_ = fileName;
    renderer_.reset();
    update();
}

QSvgRenderer* Image::renderer() const
{
    if (!renderer_ && !fileName_.isEmpty())
        renderer_ = std::make_unique<QSvgRenderer>(fileName_);
    return renderer_ && renderer_->isValid() ? renderer_.get() : nullptr;
}

void Image::paintEvent(QPaintEvent* /*event*/)
{
    QSvgRenderer* picture = renderer();
    if (picture == nullptr)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    picture->render(&painter, QRectF(rect()));
}

} // namespace belvora::controls
