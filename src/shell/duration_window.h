// The duration calculator "工期日历计算工具" (TfmJSGongqi): start and end dates
// give the number of calendar days counted with both ends; a number of days
// typed gives the end date. The rules are tools::TDurationCalculator's; the
// window only shows them. A new window each time, shown without waiting.
#pragma once

#include "tools/duration.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace bb::shell {

class TfmJSGongqi : public QDialog {
    Q_OBJECT
public:
    explicit TfmJSGongqi(QWidget* parent = nullptr);

    QDateEdit* dtpStart() const { return dtpStart_; }
    QDateEdit* dtpEnd() const { return dtpEnd_; }
    QLineEdit* edtGongqi() const { return edtGongqi_; }
    QPushButton* btnOk() const { return btnOk_; }
    const tools::TDurationCalculator& calculator() const { return calc_; }

    // Opens a new calculator beside `owner` (deleted when closed).
    static TfmJSGongqi* showNew(QWidget* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dtpChange();
    void edtGongqiChange();
    void showDates();

    tools::TDurationCalculator calc_;
    QDateEdit* dtpStart_;
    QDateEdit* dtpEnd_;
    QLineEdit* edtGongqi_;
    QPushButton* btnOk_;
    bool updating_ = false;
};

} // namespace bb::shell
