// The people of the system: rows of table "PeopleInf" in the template library
// database, each with a name, a stored password and a logged-in flag.
#pragma once

#include "common/text.h"

#include <cstddef>
#include <string>

namespace bb {

// The in-memory form of one row.
struct TPeopleInf {
    std::string name;     // UTF-8
    std::string password; // plain
    bool loggedIn = false;
};

inline constexpr const char* kAdministratorName = "管理员";
inline constexpr const char* kDefaultPassword = "58207419";
// The longest name a person may have, in characters (what the name field of
// the people table holds in the system's databases).
inline constexpr std::size_t kMaxNameCharacters = 50;
inline constexpr const char* kTemplateDatabasePassword = "vortimelan";

// Result codes of the people operations.
enum PeopleResult : int {
    kPeopleOk = 0,
    kPeopleWrongPassword = -1,
    kPeopleNoTable = -2, // table cannot be opened or is empty
    kPeopleMissing = -3,
};

// Every operation opens the people table, does its work and closes it again;
// nothing is cached between calls. Names are looked up without regard to
// letter case (first row in table order); passwords compare exactly.
//
// Passwords are stored as Argon2id hashes (libsodium's string form). Rows
// written by older installations hold the byte complement of the password;
// they are still accepted, and replaced by a hash at the first successful
// check, so no stored password stays recoverable.
class TPeoplemanage {
public:
    explicit TPeoplemanage(std::string databasePath);

    void setDatabasePath(std::string databasePath) { databasePath_ = std::move(databasePath); }
    const std::string& databasePath() const { return databasePath_; }

    TextList listPeople() const;
    int checkPassword(const std::string& name, const std::string& password);
    int changePassword(const std::string& name, const std::string& newPassword);
    int addPerson(const std::string& name, const std::string& password);
    int deletePerson(const std::string& name);
    int isLoggedIn(const std::string& name) const;
    int clearLoggedIn(const std::string& name);

    void setCurrentUser(const std::string& name) { currentUser_ = name; }
    const std::string& currentUser() const { return currentUser_; }
    bool isAdministrator() const { return currentUser_ == kAdministratorName; }

    // The stored form of a new password (a salted Argon2id hash).
    static std::string storedForm(const std::string& password);
    // Whether a stored form (hash, or the complement older installations
    // wrote) holds exactly this password.
    static bool matches(const std::string& stored, const std::string& password);
    static bool isHashed(const std::string& stored);

private:
    std::string databasePath_;
    std::string currentUser_;
};

} // namespace bb
