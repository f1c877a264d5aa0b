/*
 * Covers building the application context, from fixed build settings to the resulting window,
 * update and asset fields, and the thread on which the build runs. Failures are checked at both
 * levels: a bad version throws from the builder itself, and an exception on the context thread
 * reaches the caller as a startup failure.
 */
#include "core/config/app_context.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "asset_fixture.h"

TEST(AppContext, FixedConfigurationHasOneMainWindow) {
    velmo::testing::FixtureTable fixture(std::map<std::string, std::string>{{"/index.html", "x"}});
    velmo::BuildSettings settings{"1.0.4", "http://127.0.0.1:8787", "velmo.ru",
                                  "https://velmo.ru/latest.json", "a2V5"};
    auto context = velmo::buildAppContext(settings, fixture.table());
    EXPECT_EQ(context.version.str(), "1.0.4");
    ASSERT_EQ(context.config.windows.size(), 1u);
    const auto& main = context.config.windows.front();
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.url, "/cabinet/");
    EXPECT_EQ(main.title, "Velmo");
    EXPECT_EQ(std::make_pair(main.width, main.height), std::make_pair(1440, 900));
    EXPECT_EQ(std::make_pair(main.minWidth, main.minHeight), std::make_pair(1024, 680));
    EXPECT_EQ(context.config.updates.endpoints, std::vector<std::string>{"https://velmo.ru/latest.json"});
    EXPECT_EQ(context.config.publicWebHost, "velmo.ru");
    EXPECT_FALSE(context.config.contentSecurityPolicy);
    // Compared by address: the context points at the fixture's table instead of copying it, so the
    // table must outlive the context.
    EXPECT_EQ(context.assets, &fixture.table());
}

TEST(AppContext, BadVersionStopsTheStart) {
    velmo::testing::FixtureTable fixture(std::map<std::string, std::string>{{"/index.html", "x"}});
    // "1.0" has two components, where the accepted "1.0.4" above has three.
    velmo::BuildSettings settings{"1.0", "", "velmo.ru", "", ""};
    EXPECT_THROW(velmo::buildAppContext(settings, fixture.table()), std::runtime_error);
}

TEST(AppContext, BuiltOnAThreadWithAnEightMebibyteStack) {
    size_t stack = 0;
    // The callback measures the thread it runs on and writes to a local by reference; the empty
    // context only satisfies the return type.
    velmo::buildOnContextThread([&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        return velmo::AppContext{};
    });
    EXPECT_GE(stack, velmo::kContextThreadStack);

    try {
        velmo::buildOnContextThread([]() -> velmo::AppContext { throw std::runtime_error("boom"); });
        // Reached only when nothing was thrown; an exception of another type would escape the
        // catch and also fail the test.
        FAIL() << "a failing build must stop the start";
    } catch (const velmo::StartupFailure& failure) {
        // The original message survives the change of exception type, appended after a fixed
        // prefix.
        EXPECT_STREQ(failure.what(), "the generated application context failed during creation: boom");
    }
}
