/*
 * Carries out the password and people actions through the people manager in a fixed order of
 * checks. Each outcome is reported in a warning box, and each action returns whether it succeeded.
 */
#include "people/password_actions.h"

#include "common/text.h"
#include "common/ui_port.h"

namespace bb {
namespace {

void warn(const std::string& text) { ui().message(text, kCaptionWarning, MessageIcon::Warning); }

} // namespace

bool TPasswordActions::savePassword(const std::string& name, const std::string& oldPassword,
                                    const std::string& newPassword, const std::string& newPasswordAgain) {
    if (people_.checkPassword(name, oldPassword) != kPeopleOk) {
        warn("输入的旧密码不正确！");
        return false;
    }
    if (newPassword != newPasswordAgain) {
        warn("输入的新密码不一致！");
        return false;
    }
    if (people_.changePassword(name, newPassword) != kPeopleOk) {
        warn("密码修改不成功！");
        return false;
    }
    return true;
}

bool TPasswordActions::addPeople(const std::string& name) {
    // A name must be one the login list can show and a person can type back.
    const std::string problem = textProblem(name, kMaxNameCharacters);
    // The English wording of textProblem is matched literally, so these phrases must stay as
    // text.h gives them. Any other problem is treated as a name that is too long.
    if (problem == "is empty" || problem == "is blank") {
        warn("用户名不能为空！");
        return false;
    }
    if (problem.rfind("holds the control character", 0) == 0 || problem == "is not UTF-8") {
        warn("用户名不能包含控制字符！");
        return false;
    }
    if (!problem.empty()) {
        warn("用户名不能超过" + std::to_string(kMaxNameCharacters) + "个字！");
        return false;
    }
    // Existence is probed with the default password: a match or a wrong password both mean a row
    // has that name. A match on a row still in the older form also rehashes it.
    int r = people_.checkPassword(name, kDefaultPassword);
    if (r == kPeopleOk || r == kPeopleWrongPassword) {
        warn("该用户已存在！");
        return false;
    }
    if (people_.addPerson(name, kDefaultPassword) != kPeopleOk) {
        warn("增加人员失败！");
        return false;
    }
    warn("增加成功！");
    return true;
}

bool TPasswordActions::deletePeople(const std::string& name) {
    // kPeopleOk and kPeopleWrongPassword both mean the person exists, so deletion goes ahead.
    int r = people_.checkPassword(name, kDefaultPassword);
    if (r == kPeopleMissing || r == kPeopleNoTable) {
        warn("该用户不存在！");
        return false;
    }
    if (people_.deletePerson(name) != kPeopleOk) return false;
    warn("删除成功！");
    return true;
}

} // namespace bb
