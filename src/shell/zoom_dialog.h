// "显示比例": the zoom of the document shown in the container. The word
// processor's own zoom dialog is not ours to show, so this one sets the same
// window zoom (a percentage, or fitting the page width or the whole page)
// that the view follows.
#pragma once

#include <QDialog>

class QButtonGroup;
class QSpinBox;

namespace bb::container {
class DocumentContainer;
}

namespace bb::shell {

class ZoomDialog : public QDialog {
    Q_OBJECT
public:
    // Page fit values of the window's zoom.
    enum Fit { kFitNone = 0, kFitWidth = 1, kFitPage = 2 };

    // Shows the container's current zoom; nothing changes before OK.
    ZoomDialog(container::DocumentContainer& oleword, QWidget* parent = nullptr);

    // The choice shown now: a percentage (10 … 500) or a page fit.
    int percentage() const;
    Fit fit() const;
    void choosePercentage(int percent);
    void chooseFit(Fit fit);

    void accept() override;

private:
    container::DocumentContainer& oleword_;
    QButtonGroup* choices_;
    QSpinBox* percent_;
};

} // namespace bb::shell
