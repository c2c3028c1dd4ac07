/*
 * Builds the about dialog: the program icon beside a selectable rich-text label, with one OK
 * button below them. The label's HTML is put together once, in the constructor, from four things:
 * the build's version, the release number read from the running executable, the program folder and
 * Qt's run-time version. text() returns that same string.
 */
#include "shell/about_window.h"

#include "common/program_folder.h"
#include "shell/tree_icons.h"
#include "update/auto_update.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace bb::shell {

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("fmAbout");
    setWindowTitle("关于系统");
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(applicationIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);

    // A result of 0 or below means no release number was found, and the parenthesised release part
    // is left out of the version line.
    const int release = update::releaseNumberOf(QCoreApplication::applicationFilePath().toStdString());
    // The version and the folder are HTML-escaped because the label shows rich text; a folder name
    // containing "<" or "&" would otherwise be read as markup.
    QString text = QString("<h3>标书工坊 BidBook</h3>"
                           "<p>为专业标书编写人员设计的标书制作软件：以大纲编写标书，"
                           "一键生成带编号标题、目录、页眉页脚和页码的完整标书。</p>"
                           "<p>版本 %1").arg(version().toHtmlEscaped());
    if (release > 0) text += QString("（发行号 %1）").arg(release);
    text += QString("</p><p>程序文件夹：%1</p>"
                    "<p>文档显示与排版：LibreOffice；界面：Qt %2</p>")
                .arg(QString::fromStdString(programFolder()).toHtmlEscaped(), qVersion());
    info_ = new QLabel(text, this);
    info_->setObjectName("lblAbout");
    info_->setWordWrap(true);
    info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info_->setMinimumWidth(360);
    row->addWidget(info_, 1);

    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("确定", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);
    // layout() is the column the constructor set on the dialog; a fixed size constraint makes the
    // dialog take exactly the size its contents ask for and stops the user resizing it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QString TfmAbout::text() const { return info_->text(); }

QString TfmAbout::version() { return QStringLiteral(BB_VERSION); }

} // namespace bb::shell
