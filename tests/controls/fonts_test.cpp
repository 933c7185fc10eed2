// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' fonts decide from the font database alone which family will
// draw them; what they decide must be what the font system then draws.
#include "platform/controls/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <gtest/gtest.h>

namespace belvora::test {
namespace {

bool standIn(const QString& family)
{
    return family == QLatin1String("Liberation Sans") || family == QLatin1String("Arimo");
}

TEST(Fonts, TheStandInIsNarrowedExactlyWhenItIsWhatDraws)
{
    struct Case {
        const char* family;
        int narrowed; // the stretch when a stand-in draws; 0 is none set
    };
    const Case cases[] = {
        { "Microsoft Sans Serif", 93 },
        { "Tahoma", QFont::AnyStretch },
    };
    for (const Case& c : cases) {
        for (const int pixels : { 11, 16 }) {
            SCOPED_TRACE(std::string(c.family) + " at " + std::to_string(pixels) + " px");
            const QFont font = controls::fontOrStandIn(QString::fromLatin1(c.family), pixels);
            EXPECT_EQ(font.family(), QString::fromLatin1(c.family));
            EXPECT_EQ(font.pixelSize(), pixels);
            // What the font system draws for the family as asked, before any
            // narrowing.
            QFont asked = font;
            asked.setStretch(QFont::AnyStretch);
            const QString drawn = QFontInfo(asked).family();
            EXPECT_EQ(font.stretch(), standIn(drawn) ? c.narrowed : int { QFont::AnyStretch })
                << "drawn in " << drawn.toStdString();
            EXPECT_EQ(controls::isOwnFamily(font), drawn.compare(font.family(), Qt::CaseInsensitive) == 0)
                << "drawn in " << drawn.toStdString();
        }
    }
}

TEST(Fonts, AnInstalledFamilyIsItsOwnAndAMissingOneIsNot)
{
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    for (const QString& family : QStringList { families.front(), families.back() }) {
        QFont font(family);
        font.setPixelSize(11);
        EXPECT_TRUE(controls::isOwnFamily(font)) << family.toStdString();
    }
    QFont missing(QStringLiteral("Belvora No Such Family"));
    missing.setPixelSize(11);
    EXPECT_FALSE(controls::isOwnFamily(missing));
}

} // namespace
} // namespace belvora::test
