// The update log, the long-polling clients and presence, without the network.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <random>

#include "accounts/directory.h"
#include "app/area.h"
#include "live/hub.h"
#include "live/poll_clients.h"
#include "store/migrations.h"
#include "store/sqlite_database.h"
#include "updates/update_log.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A temporary directory that lives as long as the object. The random number in its name keeps runs
// at the same time apart, and the destructor deletes it with everything inside.
class Folder {
  public:
    Folder()
        : path_(fs::temp_directory_path() / ("velmo-updates-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(path_);
    }
    ~Folder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

class UpdateLogTest : public ::testing::Test {
  protected:
    // Builds a new database file for each test: the tables first, because the directory writes
    // into them, then two companies and two people. The users are created without naming a
    // company, so the tests pass the company with each call to the log.
    UpdateLogTest() : db(folder.path() / "velmo.db") {
        const velmo::Options options;
        const std::string link_origin;
        velmo::store::migrate(
            db, velmo::app::all_migrations(velmo::app::areas({options, folder.path(), link_origin})));
        velmo::accounts::Directory directory(db);
        directory.create_company("a", "A", "Europe/Moscow");
        directory.create_company("b", "B", "Europe/Moscow");
        alice = directory.create_user("alice@a.test", "Alice", "-");
        bob = directory.create_user("bob@a.test", "Bob", "-");
    }

    // The two unset fields and the null payload don't appear in the JSON, as the comparison with
    // to_json below shows.
    static velmo::updates::NewUpdate update(std::string kind, std::int64_t pts_count = 1) {
        return {std::move(kind), std::nullopt, std::nullopt, nullptr, pts_count};
    }

    static std::vector<std::int64_t> numbers(const std::vector<velmo::updates::Update>& list) {
        std::vector<std::int64_t> out;
        out.reserve(list.size());
        for (const auto& u : list) out.push_back(u.pts);
        return out;
    }

    // Declared before db on purpose: members are destroyed in reverse order, so the database is
    // closed before its directory is deleted.
    Folder folder;
    velmo::store::SqliteDatabase db;
    std::int64_t alice = 0;
    std::int64_t bob = 0;
};

TEST_F(UpdateLogTest, NumbersGrowPerPersonAndCompanyByTheNumbersEachUpdateOccupies) {
    velmo::updates::UpdateLog log(db);
    EXPECT_EQ(log.current("a", alice), 0);
    // An update that occupies several numbers is known by the last of them: 0 + 1 = 1, 1 + 3 = 4,
    // 4 + 1 = 5.
    EXPECT_EQ(numbers(log.append("a", alice, {update("x"), update("read", 3), update("y")})),
              (std::vector<std::int64_t>{1, 4, 5}));
    log.append("a", bob, {update("x")});
    // A stream belongs to a person within a company, so Alice's two updates in "b" count from 0
    // there and leave her 5 in "a" alone.
    log.append("b", alice, {update("x"), update("x")});
    EXPECT_EQ(log.current("a", alice), 5);
    EXPECT_EQ(log.current("a", bob), 1);
    EXPECT_EQ(log.current("b", alice), 2);

    EXPECT_EQ(numbers(log.since("a", alice, 1, 10)), (std::vector<std::int64_t>{4, 5}));
    // The limit counts updates and not numbers: two updates after 0 are 1 and 4, though together
    // they cover four numbers.
    EXPECT_EQ(numbers(log.since("a", alice, 0, 2)), (std::vector<std::int64_t>{1, 4}));
    const auto read = log.since("a", alice, 1, 1).front();
    // With both values a reader can check for gaps: 4 - 3 = 1 is the number it already had, so
    // nothing lies between.
    EXPECT_EQ(read.to_json(), (nlohmann::json{{"pts", 4}, {"ptsCount", 3}, {"kind", "read"}}));
}

TEST_F(UpdateLogTest, ChatBoxesHaveTheirOwnNumbersAndAreListedForTheirMembersOnly) {
    velmo::updates::UpdateLog log(db);
    // The result is true only when the call created the box. Repeating it is allowed and returns
    // false.
    EXPECT_TRUE(log.ensure_box("a", "c1"));
    EXPECT_FALSE(log.ensure_box("a", "c1"));
    log.add_box_member("a", "c1", alice);
    log.ensure_box("a", "c2");
    log.add_box_member("a", "c2", bob);
    EXPECT_EQ(numbers(log.append_to_box("a", "c1", {update("m"), update("m")})),
              (std::vector<std::int64_t>{1, 2}));

    EXPECT_EQ(log.box_current("a", "c1"), 2);
    // Boxes are kept by company as well as by chat. An unknown box gives no number at all, unlike
    // a person's empty stream, which gives 0.
    EXPECT_EQ(log.box_current("b", "c1"), std::nullopt);
    // c2 exists in the same company but has only Bob as a member, so it must not show up for
    // Alice.
    EXPECT_EQ(log.boxes("a", alice), (std::map<std::string, std::int64_t>{{"c1", 2}}));
    EXPECT_TRUE(log.is_box_member("a", "c1", alice));
    EXPECT_FALSE(log.is_box_member("a", "c1", bob));
    EXPECT_EQ(log.box_since("a", "c1", 1, 100).front().to_json()["chatId"], "c1");
    // The person's own stream is untouched by the chat's.
    EXPECT_EQ(log.current("a", alice), 0);
}

// A poll's answer, waited for with a bound.
struct Awaited {
    // Must stay above future, whose initialiser takes its value from this promise.
    std::promise<std::vector<std::string>> promise;
    std::future<std::vector<std::string>> future = promise.get_future();

    velmo::live::PollClients::Answer answer() {
        // The callback keeps a pointer to this object, so the object must stay in place until the
        // poll is answered. A promise can be set once only; a second answer to the same poll would
        // throw.
        return [this](std::vector<std::string> frames) { promise.set_value(std::move(frames)); };
    }
    // The default of zero doesn't wait at all. It is used where the answer has to arrive during
    // the call that causes it.
    bool ready(std::chrono::milliseconds within = 0ms) {
        return future.wait_for(within) == std::future_status::ready;
    }
};

// Passed to a poll to say whether the stream already has something for the client. False lets the
// poll be held.
const auto no_news = [] { return false; };
constexpr std::int64_t kSignIn = 7;  // the sign-in session the polls run under

TEST(PollClientsTest, AHeldPollIsAnsweredByAFrameOfItsPersonOnly) {
    // The hub comes first because PollClients is built on it, so on leaving the test the polls are
    // destroyed before the hub.
    velmo::live::Hub hub;
    velmo::live::PollClients polls(hub);
    // The first poll of a client is answered at once, so that it knows it is connected.
    Awaited first;
    polls.poll("a", 1, "tab-1", kSignIn, 20s, no_news, first.answer());
    ASSERT_TRUE(first.ready());
    Awaited held;
    polls.poll("a", 1, "tab-1", kSignIn, 20s, no_news, held.answer());
    EXPECT_FALSE(held.ready(50ms));

    // One frame goes to another person of the same company and one to another company; neither may
    // end this hold.
    hub.to_user("a", 2, "typing", {{"chat_id", "c"}});
    hub.to_company("b", "resource_changed", {{"resource", "tickets"}});
    EXPECT_FALSE(held.ready(50ms));

    hub.to_company("a", "resource_changed", {{"resource", "tickets"}});
    ASSERT_TRUE(held.ready(2s));
    const auto frames = held.future.get();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(frames[0])["payload"]["resource"], "tickets");
}

TEST(PollClientsTest, FramesBetweenPollsWaitForTheNextPoll) {
    velmo::live::Hub hub;
    velmo::live::PollClients polls(hub);
    Awaited first;
    // The client stays known after its poll has ended, even with a hold of zero. That is what lets
    // the hub's next frames be queued for it.
    polls.poll("a", 1, "tab-1", kSignIn, 0ms, no_news, first.answer());
    ASSERT_TRUE(first.ready());
    hub.to_user("a", 1, "typing", {});
    hub.to_user("a", 1, "message_new", {});
    Awaited second;
    polls.poll("a", 1, "tab-1", kSignIn, 20s, no_news, second.answer());
    ASSERT_TRUE(second.ready());
    // Both queued frames come in one answer, and at once despite the hold of 20 seconds.
    EXPECT_EQ(second.future.get().size(), 2u);
}

// The first poll of a client, answered at once.
void connect(velmo::live::PollClients& polls, const std::string& session) {
    // A local object is enough because the answer arrives before poll returns. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    Awaited first;
    polls.poll("a", 1, session, kSignIn, 20s, no_news, first.answer());
    ASSERT_TRUE(first.ready());
}

TEST(PollClientsTest, AnUpdateOfTheStreamEndsTheHoldWithoutBeingQueued) {
    velmo::live::Hub hub;
    velmo::live::PollClients polls(hub);
    connect(polls, "tab-1");
    Awaited held;
    polls.poll("a", 1, "tab-1", kSignIn, 20s, no_news, held.answer());
    // This event only wakes the poll and its frame isn't handed over, so the answer is empty. The
    // updates themselves are read from the log, as the news callback below stands for.
    hub.to_user("a", 1, "updates", {{"updates", nlohmann::json::array()}});
    ASSERT_TRUE(held.ready(2s));
    EXPECT_TRUE(held.future.get().empty());

    Awaited news;
    // When the callback reports news the poll isn't held, even though no frame is queued for the
    // client.
    polls.poll(
        "a", 1, "tab-1", kSignIn, 20s, [] { return true; }, news.answer());
    EXPECT_TRUE(news.ready());
}

TEST(PollClientsTest, HoldsUntilItsTimeRunsOutAndANewerPollOfTheSameClientEndsTheOlder) {
    velmo::live::Hub hub;
    velmo::live::PollClients polls(hub);
    connect(polls, "tab-1");
    Awaited short_hold;
    const auto started = std::chrono::steady_clock::now();
    polls.poll("a", 1, "tab-1", kSignIn, 200ms, no_news, short_hold.answer());
    ASSERT_TRUE(short_hold.ready(3s));
    // The lower bound shows that the hold lasted its full time; the 3 seconds above only keep a
    // stuck poll from blocking the test.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);

    Awaited older;
    Awaited newer;
    polls.poll("a", 1, "tab-1", kSignIn, 20s, no_news, older.answer());
    // The same session polls again while its older poll is held. The older one is answered within
    // this call, so a client has at most one poll waiting.
    polls.poll("a", 1, "tab-1", kSignIn, 20s, no_news, newer.answer());
    EXPECT_TRUE(older.ready());
    EXPECT_FALSE(newer.ready(50ms));
    // Shutting down answers the polls still held, so no request is left waiting out its 20
    // seconds.
    polls.shutdown();
    EXPECT_TRUE(newer.ready());
}

TEST(PollClientsTest, SilentClientsAreDroppedAndEachPersonKeepsABoundedNumber) {
    velmo::live::Hub hub;
    // The second argument is how long a client may stay silent before it is dropped, set short
    // here so that the test can wait for it.
    velmo::live::PollClients polls(hub, 100ms);
    // Twenty sessions of one person are more than the limit allows, so the count stops at
    // kMaxClientsPerPerson instead of reaching 20.
    for (int i = 0; i < 20; ++i) {
        Awaited poll;
        polls.poll("a", 1, "tab-" + std::to_string(i), kSignIn, 0ms, no_news, poll.answer());
    }
    EXPECT_EQ(polls.size(), velmo::live::PollClients::kMaxClientsPerPerson);
    // No poll is held at this point. A client between two polls still counts as online until it is
    // dropped.
    EXPECT_TRUE(hub.presence("a", 1).online);

    // Silent clients are dropped in the background, so the size is checked repeatedly with a
    // deadline.
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (polls.size() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(polls.size(), 0u);
    const auto presence = hub.presence("a", 1);
    EXPECT_FALSE(presence.online);
    EXPECT_TRUE(presence.last_seen_ms.has_value());
    // The same user id in another company has no last-seen time, because presence is kept by
    // company and person together.
    EXPECT_FALSE(hub.presence("b", 1).last_seen_ms.has_value());
}

// A peer that keeps what it was sent.
class RecordingPeer : public velmo::live::Peer {
  public:
    RecordingPeer(std::string company, std::int64_t user, std::int64_t session = 0)
        : Peer(std::move(company), user, session) {}
    // Frames are parsed as they arrive, so one that isn't valid JSON throws here instead of being
    // recorded.
    void send(std::string frame) override { frames.push_back(nlohmann::json::parse(frame)); }
    void close() override { closed = true; }
    std::vector<nlohmann::json> frames;
    bool closed = false;
};

TEST(HubCloseTest, EndedAccessClosesItsPeersOnlyAndTheyHearNothingMore) {
    velmo::live::Hub hub;
    // The peers are chosen so that each closing call reaches one level further: session 10 alone,
    // then the rest of person 1, then the rest of company "a". Company "b" must outlast all three.
    auto ended = std::make_shared<RecordingPeer>("a", 1, 10);
    auto same_person = std::make_shared<RecordingPeer>("a", 1, 11);
    auto colleague = std::make_shared<RecordingPeer>("a", 2, 12);
    auto other_company = std::make_shared<RecordingPeer>("b", 3, 13);
    for (const auto& p : {ended, same_person, colleague, other_company}) hub.attach(p);

    hub.close_session(10);
    EXPECT_TRUE(ended->closed);
    EXPECT_FALSE(same_person->closed);
    ended->frames.clear();  // colleagues coming online
    hub.to_company("a", "resource_changed", {{"resource", "tickets"}});
    EXPECT_TRUE(ended->frames.empty()) << "detached at once";
    EXPECT_FALSE(same_person->frames.empty());

    hub.close_user(1);
    EXPECT_TRUE(same_person->closed);
    EXPECT_FALSE(colleague->closed);
    hub.close_company("a");
    EXPECT_TRUE(colleague->closed);
    EXPECT_FALSE(other_company->closed);
    // The closed peers still exist in this test, so a size of 1 shows that closing also removes
    // them from the hub.
    EXPECT_EQ(hub.size(), 1u);
}

TEST(HubPresenceTest, TheCompanyHearsWhenAPersonComesAndGoesButNotEachTab) {
    velmo::live::Hub hub;
    auto colleague = std::make_shared<RecordingPeer>("a", 2, 21);
    // Has the same user id as the colleague but another company, so a hub that told people apart
    // by id alone would fail here.
    auto stranger = std::make_shared<RecordingPeer>("b", 2, 22);
    hub.attach(colleague);
    hub.attach(stranger);
    // Drops what attaching the first peers may have produced, so the counts below begin with the
    // first tab.
    colleague->frames.clear();

    auto first_tab = std::make_shared<RecordingPeer>("a", 1, 11);
    auto second_tab = std::make_shared<RecordingPeer>("a", 1, 12);
    hub.attach(first_tab);
    hub.attach(second_tab);  // already online: nothing new to say
    ASSERT_EQ(colleague->frames.size(), 1u);
    // Refers into the vector, so it is valid only until the next frame is added; it isn't used
    // after the second tab has gone.
    const auto& online = colleague->frames[0];
    EXPECT_EQ(online["event"], "presence_update");
    EXPECT_EQ(online["payload"]["user_id"], 1);
    EXPECT_EQ(online["payload"]["online"], true);
    EXPECT_TRUE(online["payload"]["last_seen"].is_string());
    EXPECT_TRUE(first_tab->frames.empty());  // not told about themselves
    EXPECT_TRUE(stranger->frames.empty());   // nor is another company

    // Detaching one of two tabs sends nothing, because the person is still online through the
    // other.
    hub.detach(first_tab.get());
    EXPECT_EQ(colleague->frames.size(), 1u);  // one tab is still open
    // A peer that went away without detaching counts as gone at the next delivery.
    second_tab.reset();
    // The missing peer is found while this frame is being delivered, so the colleague gets
    // resource_changed first and the offline notice after it: 1 + 2 = 3 frames.
    hub.to_company("a", "resource_changed", {{"resource", "tickets"}});
    ASSERT_EQ(colleague->frames.size(), 3u);
    EXPECT_EQ(colleague->frames[1]["event"], "resource_changed");
    EXPECT_EQ(colleague->frames[2]["event"], "presence_update");
    EXPECT_EQ(colleague->frames[2]["payload"]["online"], false);
    EXPECT_FALSE(hub.presence("a", 1).online);
    EXPECT_TRUE(stranger->frames.empty());
}

}  // namespace
