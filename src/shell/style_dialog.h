// "格式设置" (Tstylesetfm): the style set in use and the switches and texts
// of generation, on the main window's TBookStyle. The formatting buttons open
// our own dialogs on the selected style set's template and write the result
// into it at once; the templates are backed up when the window opens and put
// back by "退出", while "确定" keeps them and saves the switches. A preview
// shows a sample page of the selected set as the document view lays it out.
#pragma once

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

namespace bb::docview {
class Client;
}
namespace bb::word {
class TBookStyle;
}

namespace bb::shell {

class Tstylesetfm : public QDialog {
    Q_OBJECT
public:
    // Backs the templates up and loads the switches, then shows them.
    explicit Tstylesetfm(word::TBookStyle& style, QWidget* parent = nullptr);
    ~Tstylesetfm() override;

    // "确定" and "退出".
    void okbutClick();
    void quitbutClick();

    // The style set the formatting buttons act on: the selected entry of
    // `treestyle`, the first one when none is selected.
    int selectedSet() const;

    // The pages of the last preview, and a preview made now (false when the
    // document view could not lay the sample out).
    const std::vector<QImage>& previewPages() const { return previewPages_; }
    bool refreshPreview();
    // Whether changes schedule a preview (on by default).
    void setLivePreview(bool on);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    enum class Format { PageSetup, PageNumber, Font, Paragraph, Numbering };
    QPushButton* formatButton(const QString& text, const char* name, Format kind, std::function<int()> styleId);
    void runFormat(Format kind, int styleId);
    void pagenumberckbClick();
    void schedulePreview();
    void showPreview();

    word::TBookStyle& style_;
    bool closing_ = false;
    bool live_ = true;
    QListWidget* treestyle_;
    QComboBox* biaoticob_;
    QCheckBox* muluckb_;
    QCheckBox* chapterpageckb_;
    QLineEdit* muluedit_;
    QComboBox* mulucob_;
    QButtonGroup* rgpZhengwen_;
    QButtonGroup* rgpBiaoge_;
    QCheckBox* pagenumberckb_;
    QCheckBox* chkYemaStartofmuluend_;
    QComboBox* yemacolcob_;
    QComboBox* yemarowcob_;
    QPushButton* pagenumberbut_;
    QCheckBox* yemeickb_;
    QLineEdit* yemeiedit_;
    QCheckBox* yejiaockb_;
    QLineEdit* yejiaoedit_;
    QLabel* preview_;
    QTimer* previewTimer_;
    std::unique_ptr<docview::Client> client_;
    std::vector<QImage> previewPages_;
};

} // namespace bb::shell
