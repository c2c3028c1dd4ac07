// The result of a comparison in a window of its own: the list of changes on
// the left, the result with its tracked changes in the document view in the
// middle, the source document beside it. Choosing a change in the list
// selects it in the result. "另存为…" writes the result (without the marks
// the list uses) as a .docx.
//
// Each view has a view server of its own (one server serves one widget's
// events), with its own scratch folder beside the program's.
#pragma once

#include "platform/docview/client.h"
#include "tools/compare.h"

#include <QWidget>

#include <memory>

class QListWidget;

namespace bb::shell {

class DocViewWidget;

class TCompareWindow : public QWidget {
    Q_OBJECT
public:
    TCompareWindow(tools::Comparison result, const std::string& sourcePath, const std::string& comparedPath,
                   const docview::ClientOptions& viewOptions, QWidget* parent = nullptr);
    ~TCompareWindow() override;

    const std::vector<tools::Change>& changes() const { return result_.changes; }
    DocViewWidget* resultView() const { return resultView_; }
    DocViewWidget* sourceView() const { return sourceView_; }
    // Selects change `index` (of changes()) in the result.
    void showChange(int index);
    // The result as the user saves it: no list marks.
    std::string resultForSaving() const;

private:
    void saveAs();

    tools::Comparison result_;
    std::string sourcePath_, comparedPath_;
    std::unique_ptr<docview::Client> resultClient_;
    std::unique_ptr<docview::Client> sourceClient_;
    QListWidget* lstChanges_ = nullptr;
    DocViewWidget* resultView_ = nullptr;
    DocViewWidget* sourceView_ = nullptr;
};

} // namespace bb::shell
