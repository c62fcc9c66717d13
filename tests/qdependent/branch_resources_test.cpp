#include "resources/branch_resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QSize>
#include <QStringList>
#include <iterator>
#include <string>
#include <vector>

namespace Varnex::Resources {
namespace {

std::vector<std::string> Utf8(const QStringList& texts) {
    std::vector<std::string> result;
    for (const QString& text : texts) result.push_back(text.toStdString());
    return result;
}

struct Picture {
    const char* path;
    QSize size;
};

TEST(BranchResourcesTest, EveryPictureIsThereAtItsSize) {
    InitBranchResources();
    const Picture pictures[] = {
        {":/branch/icons/back-arrow.png", {512, 473}},
        {":/branch/icons/close.png", {512, 512}},
        {":/branch/icons/done.png", {512, 410}},
        {":/branch/icons/success.png", {512, 475}},
        {":/branch/icons/failed.png", {512, 512}},
        {":/branch/icons/info.png", {512, 512}},
        {":/branch/icons/warning.png", {512, 549}},
        {":/branch/icons/round-success.png", {512, 512}},
        {":/branch/icons/chrome.png", {256, 256}},
        {":/branch/icons/yandex.png", {512, 512}},
        {":/branch/gifs/loader.gif", {64, 64}},
    };
    for (const Picture& picture : pictures) {
        const QImage image(picture.path);
        EXPECT_EQ(image.size(), picture.size)
            << picture.path << " is " << image.width() << "x" << image.height();
        EXPECT_TRUE(image.hasAlphaChannel()) << picture.path << " has no transparency";
    }
}

TEST(BranchResourcesTest, LoaderIsAnAnimationThatRepeats) {
    InitBranchResources();
    QImageReader loader(":/branch/gifs/loader.gif");
    EXPECT_TRUE(loader.supportsAnimation());
    EXPECT_GT(loader.imageCount(), 1);
    EXPECT_EQ(loader.loopCount(), -1) << "the loader should loop for ever";
}

// The six files of the typeface, registered once for the tests of this suite.
class BranchFontsTest : public testing::Test {
protected:
    struct Font {
        const char* file;
        const char* style;
        int weight;  // the file's weight class on QFont's scale
    };
    static constexpr Font Fonts[] = {
        {"MelvarGroupUI-Light.ttf", "Light", QFont::Light},
        {"MelvarGroupUI-Regular.ttf", "Book", QFont::Normal},
        {"MelvarGroupUI-Medium.ttf", "Medium", QFont::Medium},
        {"MelvarGroupUI-SemiBold.ttf", "Semi Bold", 60},  // between Medium and DemiBold
        {"MelvarGroupUI-DemiBold.ttf", "Demi Bold", QFont::DemiBold},
        {"MelvarGroupUI-Bold.ttf", "Bold", QFont::Bold},
    };

    static void SetUpTestSuite() {
        InitBranchResources();
        for (const Font& font : Fonts) {
            Ids.push_back(QFontDatabase::addApplicationFont(
                QString(":/branch/fonts/melvar-group-ui/") + font.file));
        }
    }

    static inline std::vector<int> Ids;
};

TEST_F(BranchFontsTest, EveryFileRegistersUnderTheTypographicFamily) {
    ASSERT_EQ(Ids.size(), std::size(Fonts));
    for (std::size_t index = 0; index < Ids.size(); ++index) {
        EXPECT_NE(Ids[index], -1) << Fonts[index].file;
        EXPECT_THAT(Utf8(QFontDatabase::applicationFontFamilies(Ids[index])),
                    testing::ElementsAre("Melvar Group UI"))
            << Fonts[index].file;
    }
}

TEST_F(BranchFontsTest, EachStyleIsAStyleOfTheFamilyAndAFamilyOfItsOwn) {
    const QFontDatabase database;
    const std::vector<std::string> families = Utf8(database.families());
    for (const Font& font : Fonts) {
        EXPECT_EQ(database.weight("Melvar Group UI", font.style), font.weight) << font.style;
        EXPECT_THAT(families, testing::Contains(std::string("Melvar Group UI ") + font.style));
    }
}

TEST_F(BranchFontsTest, StyleSheetsOfTheScreensFindTheTypeface) {
    struct Case {
        const char* styleSheet;
        const char* family;
    };
    const Case cases[] = {
        {"font-family: 'Melvar Group UI'; font-weight: 400;", "Melvar Group UI"},
        {"font-family: 'Melvar Group UI'; font-weight: 450;", "Melvar Group UI"},
        {"font-family: \"Melvar Group UI\"; font-weight: 500;", "Melvar Group UI"},
        {"font-family: 'Melvar Group UI Medium'; font-weight: 500;", "Melvar Group UI Medium"},
    };
    for (const Case& test : cases) {
        QLabel label("Проверка");
        label.setStyleSheet(test.styleSheet);
        label.ensurePolished();
        EXPECT_EQ(QFontInfo(label.font()).family().toStdString(), test.family) << test.styleSheet;
    }
}

}  // namespace
}  // namespace Varnex::Resources
