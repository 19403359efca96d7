#pragma once

#include <QDialog>

namespace Ui {
class Dialog;
}

// The About box: product name, version and maker.
class Dialog : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog(QWidget* parent = nullptr);
  ~Dialog() override;

 private:
  Ui::Dialog* _ui;
};
