/*
 * Shows the container's document in a widget with a formatting bar above a stacked area. Until a
 * page widget is set, the stack shows a grey fallback: the document's text, read through OLE
 * automation as Content.Text, on a white sheet, with a state line. setPageWidget swaps the page in
 * or out, and setEditing decides whether the bar is visible. refresh redraws only the fallback, so
 * it does nothing while a page is set.
 */
#include "shell/ole_word_window.h"

#include "platform/container/document_container.h"
#include "shell/format_toolbar.h"
#include "word/qm_variant.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace bb::shell {

Tolewordfm::Tolewordfm(container::DocumentContainer& oleword, QWidget* parent) : QWidget(parent), oleword_(oleword) {
    setObjectName("Tolewordfm");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    formatBar_ = new FormatToolBar(this);
    formatBar_->hide();
    column->addWidget(formatBar_);
    stack_ = new QStackedLayout;
    column->addLayout(stack_, 1);
    fallback_ = new QWidget(this);
    fallback_->setObjectName("oleword");
    fallback_->setAutoFillBackground(true);
    QPalette pal = fallback_->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    fallback_->setPalette(pal);
    auto* layout = new QVBoxLayout(fallback_);
    layout->setContentsMargins(24, 12, 24, 12);
    state_ = new QLabel(fallback_);
    state_->setObjectName("containerState");
    state_->setStyleSheet("color: white;");
    text_ = new QPlainTextEdit(fallback_);
    text_->setObjectName("containerText");
    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setStyleSheet("background: white; color: black; padding: 36px;");
    text_->setMaximumWidth(760);
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(state_);
    // The page keeps a sheet's width in the middle of the grey area.
    auto* row = new QHBoxLayout;
    // The 1:8:1 stretches centre the sheet, which is capped at 760 pixels wide.
    row->addStretch(1);
    row->addWidget(text_, 8);
    row->addStretch(1);
    layout->addLayout(row, 1);
    stack_->addWidget(fallback_);
    refresh();
}

void Tolewordfm::setPageWidget(QWidget* page) {
    if (page_) {
        stack_->removeWidget(page_);
        // Each page widget is owned here, so a replaced one is deleted once control returns to the
        // event loop.
        page_->deleteLater();
    }
    page_ = page;
    if (page_) {
        stack_->addWidget(page_);
        stack_->setCurrentWidget(page_);
    } else {
        stack_->setCurrentWidget(fallback_);
    }
    // Applies the toolbar rule again, since whether a page exists has just changed.
    setEditing(editing_);
}

void Tolewordfm::setEditing(bool editing) {
    editing_ = editing;
    formatBar_->setVisible(editing && page_);
}

void Tolewordfm::refresh() {
    // While a page widget shows the document, the text copy is not read.
    if (page_) return;
    QString text;
    if (oleword_.State() != container::kStateEmpty) {
        // Any std::exception while reading leaves the text empty, and the state line is still
        // shown.
        try {
            word::TQmVariant doc(oleword_.OleObject());
            text = QString::fromStdString(word::GetProp(word::GetProp(doc, "Content"), "Text").toText());
        } catch (const std::exception&) {
        }
    }
    // Paragraph breaks given as '\r' become line breaks in the plain-text view.
    text.replace('\r', '\n');
    text_->setPlainText(text);
    QString state = oleword_.State() == container::kStateEmpty ? QString("没有文档")
                                                                : QString("文档内容（纯文本；页面视图未载入）");
    if (!unavailable_.isEmpty()) state += QString("\n页面视图无法启动：") + unavailable_;
    state_->setText(state);
}

void Tolewordfm::setViewUnavailable(const QString& why) {
    unavailable_ = why;
    // A long reason wraps instead of widening the window.
    state_->setWordWrap(true);
    refresh();
}

QString Tolewordfm::shownText() const { return text_->toPlainText(); }

} // namespace bb::shell
