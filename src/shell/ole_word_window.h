// The container window: the area right of the trees where every document the
// person sees, edits or generates is shown. It hosts the page widget of the
// document view once one is set; until then it shows the container's document
// as plain text on an empty page, saying plainly that it is not the page view.
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QStackedLayout;

namespace bb::container {
class DocumentContainer;
}

namespace bb::shell {

class FormatToolBar;

class Tolewordfm : public QWidget {
    Q_OBJECT
public:
    Tolewordfm(container::DocumentContainer& oleword, QWidget* parent = nullptr);

    // The document view's page widget takes the whole window (owned here).
    void setPageWidget(QWidget* page);
    QWidget* pageWidget() const { return page_; }
    // The page view could not start: the text stays, with the reason.
    void setViewUnavailable(const QString& why);
    // Shows the container's document again (after a load or a change).
    void refresh();
    // The text shown while no page widget is set.
    QString shownText() const;
    // The formatting tool bar above the page: shown in editing mode while a
    // page widget shows the document (the plain-text stand-in cannot be
    // formatted).
    FormatToolBar* formatBar() const { return formatBar_; }
    void setEditing(bool editing);

private:
    container::DocumentContainer& oleword_;
    QStackedLayout* stack_;
    QWidget* fallback_;
    QLabel* state_;
    QPlainTextEdit* text_;
    QWidget* page_ = nullptr;
    FormatToolBar* formatBar_ = nullptr;
    bool editing_ = false;
    QString unavailable_;  // why the page view is not there ("" while it loads)
};

} // namespace bb::shell
