/*
 * Tests TPeoplemanage against a fresh template library database in a temporary directory. Names
 * are looked up without case while passwords compare exactly, duplicate names are allowed and the
 * first matching row answers, and passwords are stored as salted hashes. Rows that hold the
 * complemented bytes of older installations still log in and are rewritten as hashes after a
 * successful check. TPasswordActions is checked for the message each outcome shows.
 */
#include "people/password_actions.h"
#include "people/people_manage.h"
#include "platform/ado/ado.h"
#include "support/recorder_ui.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace bb {
namespace {

class PeopleTest : public ::testing::Test {
protected:
    // Each test starts from a newly created database with empty tables, which the people member
    // already names.
    void SetUp() override { ado::createTemplateLibraryDatabase(db); }

    // Appends a row as an older installation (or another tool) left it.
    void putRow(const std::string& name, ado::Value password, bool loggedIn = false) {
        auto t = ado::openTable(db, "PeopleInf", kTemplateDatabasePassword);
        ASSERT_TRUE(t);
        t->append();
        t->setField("PeopleName", ado::Value::text(name));
        // Field names match without case, so the upper-case name still addresses the password
        // column; the value goes in as given, text or blob.
        t->setField("PASSWORD", std::move(password));
        t->setField("bllogging", ado::Value::integer(loggedIn ? 1 : 0));
        t->post();
    }
    // Steps forward row times from the first record, so row 0 is the first person appended.
    std::string storedPassword(std::size_t row) {
        auto t = ado::openTable(db, "PeopleInf", kTemplateDatabasePassword);
        t->first();
        for (std::size_t i = 0; i < row; ++i) t->next();
        return t->field("password").toBytes();
    }

    test::TempDir dir;
    std::string db = dir / "模板库.mdb";
    TPeoplemanage people{db};
    test::RecorderUi recorder;
    ScopedUi scoped{recorder};
};

TEST_F(PeopleTest, LooksUpNamesWithoutCaseAndComparesPasswordsExactly) {
    // A table with no rows answers kPeopleNoTable rather than kPeopleMissing, and so does a
    // database file that does not exist.
    EXPECT_EQ(people.checkPassword("admin", "x"), kPeopleNoTable) << "empty table";
    ASSERT_EQ(people.addPerson("admin", "Secret1"), kPeopleOk);
    ASSERT_EQ(people.addPerson(kAdministratorName, kDefaultPassword), kPeopleOk);
    struct Case { std::string name, password; int result; };
    const Case cases[] = {
        {"ADMIN", "Secret1", kPeopleOk},
        {"admin", "secret1", kPeopleWrongPassword},
        {"admin", "Secret1 ", kPeopleWrongPassword},
        {"adm", "Secret1", kPeopleMissing},       // whole value, not a prefix
        {"管理员", "58207419", kPeopleOk},
        {"nobody", "x", kPeopleMissing},
    };
    for (const auto& c : cases) EXPECT_EQ(people.checkPassword(c.name, c.password), c.result) << c.name;
    EXPECT_EQ(people.listPeople(), (TextList{"admin", "管理员"}));

    TPeoplemanage noDatabase(dir / "missing.mdb");
    EXPECT_TRUE(noDatabase.listPeople().empty());
    EXPECT_EQ(noDatabase.checkPassword("admin", "Secret1"), kPeopleNoTable);
    EXPECT_EQ(noDatabase.addPerson("x", "y"), kPeopleNoTable);
}

TEST_F(PeopleTest, AddDoesNotCheckForAnExistingNameAndDeleteTakesTheFirstRow) {
    people.addPerson("Li", "one");
    people.addPerson("LI", "two");
    EXPECT_EQ(people.listPeople(), (TextList{"Li", "LI"}));
    // Both rows match li without case. The first row holds one, so two is refused.
    EXPECT_EQ(people.checkPassword("li", "two"), kPeopleWrongPassword) << "the first row answers";
    EXPECT_EQ(people.deletePerson("nobody"), kPeopleMissing);
    EXPECT_EQ(people.listPeople().size(), 2u);
    // Deletes Li, the first match, leaving LI, which changePassword then finds through the
    // lower-case name.
    EXPECT_EQ(people.deletePerson("li"), kPeopleOk);
    EXPECT_EQ(people.listPeople(), (TextList{"LI"}));
    EXPECT_EQ(people.changePassword("li", "three"), kPeopleOk);
    EXPECT_EQ(people.checkPassword("LI", "three"), kPeopleOk);
}

TEST_F(PeopleTest, PasswordsAreStoredAsSaltedHashes) {
    people.addPerson("甲", kDefaultPassword);
    people.addPerson("乙", kDefaultPassword);
    const std::string a = storedPassword(0), b = storedPassword(1);
    EXPECT_TRUE(TPeoplemanage::isHashed(a));
    // Equal passwords give different stored values because each hash has its own salt, and neither
    // the plain text nor its complement appears in them.
    EXPECT_NE(a, b) << "same password, different salts";
    EXPECT_EQ(a.find(kDefaultPassword), std::string::npos);
    EXPECT_NE(complementBytes(a), kDefaultPassword);
}

TEST_F(PeopleTest, RowsOfOlderInstallationsLogInAndAreUpgraded) {
    // The complemented bytes kept as they are, and as the text they spell in code page 936.
    putRow("old1", ado::Value::blob(complementBytes("abc")));
    putRow("old2", ado::Value::text(toWide(complementBytes(kDefaultPassword))));
    EXPECT_EQ(complementBytes("abc"), "\x9E\x9D\x9C");

    EXPECT_EQ(people.checkPassword("old1", "ABC"), kPeopleWrongPassword);
    // Upgrading happens only after a successful check, so the old complemented value is still in
    // place.
    EXPECT_EQ(storedPassword(0), complementBytes("abc")) << "a failed check changes nothing";

    EXPECT_EQ(people.checkPassword("old1", "abc"), kPeopleOk);
    EXPECT_EQ(people.checkPassword("old2", kDefaultPassword), kPeopleOk);
    // After successful checks, both rows hold hashes and the plain password no longer appears in
    // them.
    for (std::size_t row : {0u, 1u}) {
        const std::string stored = storedPassword(row);
        EXPECT_TRUE(TPeoplemanage::isHashed(stored)) << row;
        EXPECT_EQ(stored.find("abc"), std::string::npos);
    }
    EXPECT_EQ(people.checkPassword("old1", "abc"), kPeopleOk) << "the hash still admits the person";
}

TEST_F(PeopleTest, LoggedInFlagIsReadAndCleared) {
    putRow("busy", ado::Value::text(TPeoplemanage::storedForm("p")), true);
    putRow("idle", ado::Value::text(TPeoplemanage::storedForm("p")), false);
    // The logged-in flag is looked up without case. An unknown name and a cleared flag both read
    // as kPeopleMissing.
    EXPECT_EQ(people.isLoggedIn("BUSY"), kPeopleOk);
    EXPECT_EQ(people.isLoggedIn("idle"), kPeopleMissing);
    EXPECT_EQ(people.isLoggedIn("nobody"), kPeopleMissing);
    EXPECT_EQ(people.clearLoggedIn("busy"), kPeopleOk);
    EXPECT_EQ(people.isLoggedIn("busy"), kPeopleMissing);
    EXPECT_EQ(people.clearLoggedIn("nobody"), kPeopleMissing);

    people.setCurrentUser("busy");
    // Only the administrator name makes isAdministrator true.
    EXPECT_FALSE(people.isAdministrator());
    people.setCurrentUser(kAdministratorName);
    EXPECT_TRUE(people.isAdministrator());
}

TEST_F(PeopleTest, PasswordDialogActionsShowTheSystemsMessages) {
    TPasswordActions actions(people);
    EXPECT_TRUE(actions.addPeople("Wang"));
    // Refused because the name is already present when case is ignored, unlike
    // TPeoplemanage::addPerson, which accepts duplicates.
    EXPECT_FALSE(actions.addPeople("WANG"));
    // The wrong old password is reported before the mismatch of the new ones, so this call shows
    // one message.
    EXPECT_FALSE(actions.savePassword("Wang", "wrong", "a", "b")) << "old password is tested first";
    EXPECT_FALSE(actions.savePassword("Wang", kDefaultPassword, "a", "b"));
    EXPECT_TRUE(actions.savePassword("Wang", kDefaultPassword, "new", "new"));
    EXPECT_FALSE(actions.deletePeople("Zhao"));
    EXPECT_TRUE(actions.deletePeople("wang"));
    // Seven calls give six messages, in call order; the successful password change shows none.
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"增加成功！", "该用户已存在！", "输入的旧密码不正确！",
                                                          "输入的新密码不一致！", "该用户不存在！", "删除成功！"}));
    for (const auto& e : recorder.events) {
        EXPECT_EQ(e.caption, "警告");
        EXPECT_EQ(e.icon, MessageIcon::Warning);
    }
    EXPECT_TRUE(people.listPeople().empty());
}

} // namespace
} // namespace bb
