// The book view that follows generation: the generated book in the
// container with "打印", "保存" and "退出".
#pragma once

#include <string>

namespace bb::shell {

class Tvuroremainfm;

inline const std::string kBookSaveQuestion = "是否保存?";
inline const std::string kBookLeaveQuestion = "真的要退出吗?";
inline const std::string kBookSaveFilter = "doc|*.doc|XML|*.XML";

class TBookView {
public:
    explicit TBookView(Tvuroremainfm& window) : w_(window) {}

    // "打印": the word processor prints the book.
    void print();
    // "保存": asks for the file; ".XML" (exactly) writes Word XML, any other
    // name a Word document. False when the dialog was cancelled.
    bool save();
    // "退出": asks to save or to leave; false when the person stopped it (the
    // book stays shown). Back in browse mode otherwise.
    bool close();

private:
    Tvuroremainfm& w_;
};

} // namespace bb::shell
