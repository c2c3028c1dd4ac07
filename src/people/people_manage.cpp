/*
 * Manages the people table of the template library database. Each operation opens the table
 * afresh, moves to the first row whose name matches without regard to ASCII case, and returns one
 * of the kPeople status codes. Passwords are stored as libsodium argon2id hash strings. Rows still
 * in the older complemented form are accepted and are rewritten as a hash on their first
 * successful check.
 */
#include "people/people_manage.h"

#include "platform/ado/ado.h"

#include <sodium.h>
#include <stdexcept>

namespace bb {
namespace {

constexpr const char* kTable = "PeopleInf";
constexpr const char* kNameField = "peoplename";
constexpr const char* kPasswordField = "password";
constexpr const char* kLoggedInField = "bllogging";

void initSodium() {
    // The function-local static runs sodium_init only once, even when first reached from several
    // threads, and every later call reuses its outcome.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

std::unique_ptr<ado::Table> openPeople(const std::string& path) {
    return ado::openTable(path, kTable, kTemplateDatabasePassword);
}

// The database holds Unicode text; ASCII letters fold as Windows folds them.
bool sameName(const ado::Table& table, const std::string& name) {
    return equalsNoCase(table.field(kNameField).toBytes(), name);
}

// Moves the cursor to the first row of that name; false when there is none.
bool findPerson(ado::Table& table, const std::string& name) {
    for (table.first(); !table.eof(); table.next())
        if (sameName(table, name)) return true;
    return false;
}

} // namespace

TPeoplemanage::TPeoplemanage(std::string databasePath) : databasePath_(std::move(databasePath)) {}

std::string TPeoplemanage::storedForm(const std::string& password) {
    initSodium();
    // Both hashing and matches() work on the narrow bytes, so a password is hashed and verified
    // from the same input.
    const std::string bytes = toNarrow(password);
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, bytes.data(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("not enough memory to hash a password");
    // crypto_pwhash_str writes a NUL-terminated string that holds the algorithm, the parameters
    // and the salt, so the returned text alone is enough to verify.
    return hash;
}

bool TPeoplemanage::isHashed(const std::string& stored) { return stored.rfind("$argon2id$", 0) == 0; }

bool TPeoplemanage::matches(const std::string& stored, const std::string& password) {
    const std::string bytes = toNarrow(password);
    if (isHashed(stored)) {
        initSodium();
        return crypto_pwhash_str_verify(stored.c_str(), bytes.data(), bytes.size()) == 0;
    }
    // The form older installations wrote: the complemented bytes, kept either
    // as they are or as the code page 936 text those bytes spell.
    return complementBytes(stored) == bytes || complementBytes(toNarrow(stored)) == bytes;
}

TextList TPeoplemanage::listPeople() const {
    TextList names;
    auto table = openPeople(databasePath_);
    if (!table) return names;
    for (table->first(); !table->eof(); table->next()) names.push_back(table->field(kNameField).toBytes());
    return names;
}

int TPeoplemanage::checkPassword(const std::string& name, const std::string& password) {
    // Nobody logs in under an empty or blank name, whatever an older table holds.
    if (name.find_first_not_of(" \t") == std::string::npos) return kPeopleMissing;
    auto table = openPeople(databasePath_);
    // An empty table reports kPeopleNoTable, the same as a table that could not be opened.
    if (!table || table->isEmpty()) return kPeopleNoTable;
    if (!findPerson(*table, name)) return kPeopleMissing;
    const std::string stored = table->field(kPasswordField).toBytes();
    if (!matches(stored, password)) return kPeopleWrongPassword;
    // This runs only after a match, so the new hash is of a password known to be right.
    if (!isHashed(stored)) {
        // First successful check of a row from an older installation: replace
        // the reversible form by a hash.
        table->edit();
        table->setField(kPasswordField, ado::Value::text(storedForm(password)));
        table->post();
    }
    return kPeopleOk;
}

int TPeoplemanage::changePassword(const std::string& name, const std::string& newPassword) {
    auto table = openPeople(databasePath_);
    if (!table || table->isEmpty()) return kPeopleNoTable;
    if (!findPerson(*table, name)) return kPeopleMissing;
    table->edit();
    table->setField(kPasswordField, ado::Value::text(storedForm(newPassword)));
    table->post();
    return kPeopleOk;
}

int TPeoplemanage::addPerson(const std::string& name, const std::string& password) {
    auto table = openPeople(databasePath_);
    // An empty table is accepted here so the first person can be added, and there is no duplicate
    // check; addPeople tests for the name beforehand.
    if (!table) return kPeopleNoTable;
    table->append();
    table->setField(kNameField, ado::Value::text(name));
    table->setField(kPasswordField, ado::Value::text(storedForm(password)));
    table->post();
    return kPeopleOk;
}

int TPeoplemanage::deletePerson(const std::string& name) {
    auto table = openPeople(databasePath_);
    if (!table || table->isEmpty()) return kPeopleNoTable;
    if (!findPerson(*table, name)) return kPeopleMissing;
    table->remove();
    return kPeopleOk;
}

int TPeoplemanage::isLoggedIn(const std::string& name) const {
    auto table = openPeople(databasePath_);
    if (!table || table->isEmpty()) return kPeopleNoTable;
    if (!findPerson(*table, name)) return kPeopleMissing;
    // A false logged-in flag gives kPeopleMissing, the same code as an unknown name.
    return table->field(kLoggedInField).toBool() ? kPeopleOk : kPeopleMissing;
}

int TPeoplemanage::clearLoggedIn(const std::string& name) {
    auto table = openPeople(databasePath_);
    if (!table || table->isEmpty()) return kPeopleNoTable;
    if (!findPerson(*table, name)) return kPeopleMissing;
    table->edit();
    table->setField(kLoggedInField, ado::Value::integer(0));
    table->post();
    return kPeopleOk;
}

} // namespace bb
