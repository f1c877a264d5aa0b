#include "core/policies/navigation_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(NavigationRule, BringsTheSignInReturnBackIntoTheApp) {
    // `target` is the rewritten address, or nullopt when the address is to be left alone.
    struct Case {
        const char* url;
        std::optional<std::string> target;
    };
    // `state=` is looked for as plain text, so `xstate=1` counts as well, while a `state=` in the
    // fragment does not.
    const Case cases[] = {
        {"https://velmo.ru/login/?state=abc&code=1", "app://localhost/login/?state=abc&code=1"},
        {"https://velmo.ru/login?state=abc", "app://localhost/login/?state=abc"},
        {"https://velmo.ru/login//?state=abc&code=1", "app://localhost/login/?state=abc&code=1"},
        // Scheme and port are not looked at; the host is compared as the parser lower-cases it.
        {"http://velmo.ru:8080/login/?state=x", "app://localhost/login/?state=x"},
        {"https://VELMO.RU/login/?state=x", "app://localhost/login/?state=x"},
        {"https://user:pw@velmo.ru/login/?state=x", "app://localhost/login/?state=x"},
        // The query travels unchanged, still percent-encoded; the fragment stays behind.
        {"https://velmo.ru/login/?code=a%20b&state=%D1%8F#frag",
         "app://localhost/login/?code=a%20b&state=%D1%8F"},
        {"https://velmo.ru/login/?xstate=1", "app://localhost/login/?xstate=1"},
        // Allowed: they load where they point.
        {"https://velmo.ru/login/x?state=abc", std::nullopt},
        {"https://velmo.ru/Login/?state=abc", std::nullopt},
        {"https://id.velmo.ru/login/?state=abc", std::nullopt},
        {"https://velmo.ru.evil.example/login/?state=abc", std::nullopt},
        {"https://velmo.ru/login/?code=1", std::nullopt},
        {"https://velmo.ru/login/", std::nullopt},
        {"https://velmo.ru/login/#state=abc", std::nullopt},
        {"https://velmo.ru/?state=abc", std::nullopt},
        {"app://localhost/login/?state=abc", std::nullopt},
        {"about:blank", std::nullopt},
        {"mailto:velmo.ru", std::nullopt},
        {"not a url", std::nullopt},
    };
    // An optional compares equal to nullopt only when it is empty, so this one check covers both
    // outcomes.
    for (const Case& c : cases) EXPECT_EQ(velmo::signInReturnAddress(c.url, "velmo.ru"), c.target) << c.url;
}
