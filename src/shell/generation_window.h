// The stop window of generation (TfmStopMakebook, "正在生成...."): the
// program folder's "Makebook.avi" playing in a loop beside "停止生成", which
// asks "是否终止生成？" and on Yes sets the generation's stop flag. It runs no
// thread: generation lets pending events run between nodes, which is when the
// animation moves and the button acts.
#pragma once

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

namespace bb::shell {

// The frames of an uncompressed AVI (24- or 32-bit DIB frames, as our
// artwork tool writes "Makebook.avi") and the time between them. Empty for a
// file that is not one; every size is checked against the bytes.
struct AviFrames {
    std::vector<QImage> frames;
    int intervalMs = 125;
};
AviFrames readAviFrames(const std::string& bytes);

class TfmStopMakebook : public QDialog {
    Q_OBJECT
public:
    TfmStopMakebook(std::uint8_t& stopFlag, QWidget* parent = nullptr);

    QLabel* animation() const { return aniStopbook_; }
    QPushButton* stopButton() const { return btnStop_; }
    // The frame shown now (advances with the animation's timer).
    int frame() const { return frame_; }
    // Whether the frames come from "Makebook.avi" (else they are drawn).
    bool playsFile() const { return playsFile_; }
    // Generation has ended: the window closes.
    void finish();

    void btnStopClick();

protected:
    void closeEvent(class QCloseEvent* event) override;
    void reject() override {}

private:
    void nextFrame();

    std::uint8_t& stop_;
    QLabel* aniStopbook_;
    QPushButton* btnStop_;
    QTimer* timer_;
    std::vector<QImage> frames_;
    int frame_ = 0;
    bool closing_ = false;
    bool playsFile_ = false;
};

} // namespace bb::shell
