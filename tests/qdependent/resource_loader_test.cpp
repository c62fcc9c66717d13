#include "qdependent/resource_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "tests/support/log_capture.h"

namespace Varnex::QDependent {
namespace {

TEST(ResourceLoaderTest, MissingFontWritesOneErrorLine) {
    TestSupport::LogCapture log;
    ResourceLoader::LoadFont(":/branch/fonts/missing/Nothing.ttf");
    EXPECT_THAT(log.Lines(),
                testing::ElementsAre("ERROR Varnex::QDependent::ResourceLoader::LoadFont: failed: "
                                     "QFontDatabase::addApplicationFont(:/branch/fonts/missing/"
                                     "Nothing.ttf) returned -1"));
}

}  // namespace
}  // namespace Varnex::QDependent
