#include "mainwindow.h"

// Parameter handlers: slider and spin-box pairs, toggles, combo boxes, NUC and shutter.

void MainWindow::testPatternChanged() {}

void MainWindow::columnCorrectionChanged() {}

void MainWindow::vignettingCorrectionChanged() {}

void MainWindow::sdiOutputChanged() {}

void MainWindow::parallelOutputChanged() {}

void MainWindow::mipiOutputChanged() {}

void MainWindow::polarityChanged() {}

void MainWindow::horizontalFlipChanged() {}

void MainWindow::videoOutputChanged() {}

void MainWindow::frameRateChanged() {}

void MainWindow::contrastTypeChanged() {}

void MainWindow::lutColorChanged() {}

void MainWindow::edgeCorrectionChanged() {}

void MainWindow::updateShutterState() {}

void MainWindow::ApplyNucRequest() {}

void MainWindow::GammaUserValueChanged(double) {}

void MainWindow::ClheUserValueChanged(double) {}

void MainWindow::SharpeningUserValueChanged(double) {}

void MainWindow::SharpeningTHValueChanged(double) {}

void MainWindow::GSKExpertValueChanged(double) {}

void MainWindow::GFIDExpertValueChanged(double) {}

void MainWindow::GMSExpertValueChanged(double) {}

void MainWindow::TINTExpertValueChanged(double) {}

void MainWindow::AhcBlackGainLimSpinValueChanged(int) {}

void MainWindow::AhcWhiteGainLimSpinValueChanged(int) {}

void MainWindow::TempoFiltSpinValueChanged(int) {}

void MainWindow::GammaUserSliderChanged(int) {}

void MainWindow::ClheUserSliderChanged(int) {}

void MainWindow::SharpeningUserSliderChanged(int) {}

void MainWindow::SharpeningTHSliderChanged(int) {}

void MainWindow::GSKExpertSliderChanged(int) {}

void MainWindow::GFIDExpertSliderChanged(int) {}

void MainWindow::GMSExpertSliderChanged(int) {}

void MainWindow::TINTExpertSliderChanged(int) {}

void MainWindow::AhcBlackGainlimSliderChanged(int) {}

void MainWindow::AhcWhiteGainlimSliderChanged(int) {}

void MainWindow::TempoFilterSliderChanged(int) {}

void MainWindow::gammaUserSendCommand() {}

void MainWindow::clheSendCommand() {}

void MainWindow::sharpeningSendCommand() {}

void MainWindow::ahcGainSendCommand() {}

void MainWindow::tempoFilterSendCommand() {}

void MainWindow::gskSendCommand() {}

void MainWindow::gfiSendCommand() {}

void MainWindow::gmsSendCommand() {}

void MainWindow::tintSendCommand() {}

void MainWindow::bprControlChanged() {}

void MainWindow::offsetControlChanged() {}

void MainWindow::gainControlChanged() {}

void MainWindow::shutterPositionChanged() {}

void MainWindow::AutoNucRequest() {}

void MainWindow::nucControlRequest() {}

void MainWindow::verticalFlipChanged() {}

void MainWindow::changeCameraBaudRate() {}

void MainWindow::changePermanentButtonText() {}
