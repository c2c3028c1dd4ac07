// The splash window shown for three seconds at start: the built-in artwork
// with the application title, a contact line and the web address, or the
// picture "QmStart.jpg" of the program folder when there is one.
#pragma once

#include <QDialog>
#include <QTimer>

namespace bb::shell {

inline constexpr int kSplashMilliseconds = 3000;

class Tfengmianfm : public QDialog {
    Q_OBJECT
public:
    explicit Tfengmianfm(QWidget* parent = nullptr);
    // True when the program folder's picture replaced the built-in artwork.
    bool showsPicture() const { return showsPicture_; }
    QTimer& timer() { return timer_; }

private:
    QTimer timer_;
    bool showsPicture_ = false;
};

// The built-in artwork, drawn at the splash window's size.
QPixmap splashArtwork();

} // namespace bb::shell
