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

class Tolewordfm : public QWidget {
    Q_OBJECT
public:
    Tolewordfm(container::DocumentContainer& oleword, QWidget* parent = nullptr);

    // The document view's page widget takes the whole window (owned here).
    void setPageWidget(QWidget* page);
    QWidget* pageWidget() const { return page_; }
    // Shows the container's document again (after a load or a change).
    void refresh();
    // The text shown while no page widget is set.
    QString shownText() const;

private:
    container::DocumentContainer& oleword_;
    QStackedLayout* stack_;
    QWidget* fallback_;
    QLabel* state_;
    QPlainTextEdit* text_;
    QWidget* page_ = nullptr;
};

} // namespace bb::shell
