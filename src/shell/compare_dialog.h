// "文档比较" (TfmCompdoc): the user picks a source file and a file to compare;
// "比较文件" checks the two paths, compares them with the engine's comparison
// (src/tools/compare.h) and opens the result in a window of its own
// (TCompareWindow). The dialog stays open for further comparisons.
#pragma once

#include "platform/docview/client.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;

namespace bb::shell {

class TCompareWindow;

class TfmCompdoc : public QDialog {
    Q_OBJECT
public:
    // `viewOptions`: how the result window starts its document views (tests
    // name the server and a scratch folder; the defaults suit the program).
    explicit TfmCompdoc(QWidget* parent = nullptr, docview::ClientOptions viewOptions = {});

    // "比较文件": the checks, then the comparison and its window.
    void btnCompfileClick();
    void btnSrcClick();
    void btnCompClick();

    // The window of the last comparison (none before the first, or once closed).
    TCompareWindow* lastWindow() const;

private:
    QLineEdit* edtSrcfile_;
    QLineEdit* edtCompfile_;
    docview::ClientOptions viewOptions_;
    QPointer<TCompareWindow> lastWindow_;
};

} // namespace bb::shell
