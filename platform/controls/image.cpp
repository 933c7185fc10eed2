// SPDX-License-Identifier: GPL-3.0-or-later
// A picture drawn sharp at any screen scale, from bitmaps of several sizes.
#include "platform/controls/image.h"

#include <QPainter>

namespace belvora::controls {

Image::Image(QWidget* parent)
    : QWidget(parent)
{
}

Image::~Image() = default;

void Image::setPicture(const QStringList& fileNames)
{
    fileNames_ = fileNames;
    picture_.reset();
    update();
}

const QIcon& Image::picture() const
{
    if (!picture_) {
        picture_.emplace();
        for (const QString& fileName : fileNames_)
            picture_->addFile(fileName);
    }
    return *picture_;
}

void Image::paintEvent(QPaintEvent* /*event*/)
{
    const QIcon& icon = picture();
    if (icon.isNull())
        return;
    QPainter painter(this);
    icon.paint(&painter, rect());
}

} // namespace belvora::controls
