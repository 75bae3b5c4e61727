#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class HelpDialog;
}

/// The picture of the keyboard shortcuts with an Ok button; the picture scales with the
/// dialog, keeping its aspect ratio. The main window builds a new one each time.
/// GUI thread only.
class HelpDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HelpDialog(QWidget* parent);
    ~HelpDialog() override;

private:
    std::unique_ptr<Ui::HelpDialog> m_ui;
};
