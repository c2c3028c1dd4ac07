// What the people and password dialog does, without the window: the order of
// checks and the messages, so the desktop dialog and the command-line tool
// behave alike.
#pragma once

#include "people/people_manage.h"

#include <string>

namespace bb {

class TPasswordActions {
public:
    explicit TPasswordActions(TPeoplemanage& people) : people_(people) {}

    // Changes `name`'s password; shows why not and returns false otherwise.
    bool savePassword(const std::string& name, const std::string& oldPassword, const std::string& newPassword,
                      const std::string& newPasswordAgain);
    // Adds a person with the default password ("该用户已存在！" when the name is taken).
    bool addPeople(const std::string& name);
    // Deletes a person ("该用户不存在！" when there is none).
    bool deletePeople(const std::string& name);

private:
    TPeoplemanage& people_;
};

} // namespace bb
