/*
 * Fills the two demo companies with sample team data and then writes the invitation's mail to the
 * outbox. It does nothing unless both companies exist, so their own seed has to run earlier. All
 * table rows are written in one transaction.
 */
#include "team/seed.h"

#include "accounts/directory.h"
#include "common/clock.h"
#include "outbox/outbox.h"
#include "team/invitations.h"
#include "team/team_links.h"

namespace velmo::team {

void seed_demo(const app::SeedContext& context, const std::string& link_origin) {
    auto& db = context.db;
    accounts::Directory directory(db);
    if (!directory.company_name("demo") || !directory.company_name("podem")) return;
    // The link is committed together with the other rows, so finding it means they were seeded
    // before. Going on would replace its token.
    if (TeamLinks(db).of_company("demo")) return;

    const auto admin = directory.user_by_login("admin@demo.velmo.test");
    // Without the admin account the id is 0, which the calls below store as NULL.
    const std::int64_t admin_id = admin ? admin->id : 0;
    const std::string invited_email = "newcomer@demo.velmo.test";
    std::string token;
    {
        auto tx = db.transaction();
        TeamLinks links(db);
        links.rotate("demo", "mechanic", admin_id);
        // Disabling only updates an existing row, so this link has to be created first.
        links.rotate("podem", "mechanic", 0);
        links.disable("podem", 0);

        const auto invited = directory.create_user(invited_email, "Алексей Зайцев", "");
        token = Invitations(db).create("demo", invited, {"mechanic"}, admin_id);

        // Dated two hours back and valid for seven more days. The status is left to its default,
        // 'pending', so the request shows up in the managers' list.
        db.execute(
            "INSERT INTO join_requests (company_id, full_name, email, note, created_at, expires_at) VALUES "
            "('demo', ?, ?, ?, ?, ?)",
            {std::string("Кирилл Мельников"), std::string("kirill.melnikov@mail.velmo.test"),
             std::string("Работаю механиком, хочу в команду участка «Юг»."),
             iso_after_seconds(std::int64_t{-2} * 3600), iso_after_seconds(std::int64_t{7} * 24 * 3600)});
        tx.commit();
    }
    context.outbox.write("invitation", invited_email, "Приглашение в Velmo",
                         "Здравствуйте, Алексей Зайцев!\n\nВас пригласили в компанию ООО «Лифт-Сервис Юг» в "
                         "Velmo. Чтобы создать пароль и войти, откройте ссылку:\n" +
                             invitation_link(link_origin, token) + "\n\nСсылка действует 7 дней.");
}

}  // namespace velmo::team
