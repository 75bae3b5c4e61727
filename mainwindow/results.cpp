// Main window: measuring and showing results.
#include "mainwindow/mainwindow.h"

#include "forms/mainwindowform.h"
#include "mainwindow/patienthistory.h"
#include "mainwindow/resultlabels.h"
#include "plots/nomogramplot.h"
#include "plots/plotpalette.h"
#include "plots/pointsplot.h"
#include "plots/waveplot.h"
#include "probe/pelorianmanager.h"
#include "signal/gestationalage.h"

#include <QCoreApplication>
#include <QDebug>

#include <exception>

void MainWindow::on_btnMeasure_clicked()
{
    // Type 2 measures between the two cursor values. Every other type measures the window starting
    // at the scrollbar's value and lasting secondsDisplayed.
    if (resultType == 2) {
        processMinMax();
    } else {
        // Only a std::exception becomes the failure panel; any other thrown type passes on to the
        // caller.
        try {
            showResult(manager->measure(ui->recordedScrollBar->value(), double(secondsDisplayed)));
        } catch (const std::exception&) {
            showMeasurementFailure();
        }
    }
    applyViewMode();
    // Runs the queued events now, so the new labels and marks paint before the click handler
    // returns.
    QCoreApplication::processEvents();
}

void MainWindow::showMeasurementFailure()
{
    resetResultsPanel();
    // Too coarse a batch is the examiner's setting, not the signal: the text says which.
    ui->lblNoResults->setText(manager->measuresAtBatchSize()
                                  ? QStringLiteral("Not enough peaks detected!")
                                  : QStringLiteral("No indices at this batch size"));
    // Keeps the nomograms' zones set for the patient with a point at RI 0.
    addNomogramPoint(float(gestationalAge(patient)), 0.0f, false);
}

void MainWindow::on_btnGotoBest_clicked()
{
    const float best = manager->findBestWindow(ui->recordedScrollBar->maximum());
    // The best window comes back as a float and is truncated to a scrollbar position.
    ui->recordedScrollBar->setValue(int(best));
    on_btnMeasure_clicked();
}

void MainWindow::on_tabWidgetResultType_currentChanged(int index)
{
    // An index outside 0..2, such as the -1 of a tab widget with no current tab, keeps the
    // previous type but still resets the controls below.
    if (index >= 0 && index <= 2)
        resultType = index;
    // Every mode-specific control is hidden or disabled first; only the current mode's controls
    // are turned back on after.
    ui->btnClearCustomMarkers->hide();
    wavePlot->setMinMaxSelectionEnabled(false);
    pointsPlot->setMinMaxSelectionEnabled(false);
    ui->stackedWidget->setCurrentIndex(0);
    if (resultType == 1) {
        ui->btnClearCustomMarkers->show();
    } else if (resultType == 2) {
        wavePlot->setMinMaxSelectionEnabled(true);
        pointsPlot->setMinMaxSelectionEnabled(true);
    }
    // During playback the file is not reprocessed; the new type takes effect at the next
    // processing.
    if (!manager->isPlaying())
        processCurrentFile();
}

void MainWindow::processCurrentFile()
{
    if (!currentFile.isEmpty()) {
        manager->stop();
        // Type 0 measures automatically, 1 uses the clicked points and 2 uses the cursors. Any
        // other value measures nothing, yet fileProcessed is still emitted.
        switch (resultType) {
        case 0:
            processAutomatic();
            break;
        case 1:
            processCustomMarkers();
            break;
        case 2:
            processMinMax();
            break;
        default:
            break;
        }
        emit fileProcessed();
    }
    // This runs even when no file is open.
    applyViewMode();
}

void MainWindow::processAutomatic()
{
    try {
        showResult(manager->measureFile(currentFile.toStdString()));
    } catch (const std::exception&) {
        showMeasurementFailure();
    }
}

void MainWindow::processCustomMarkers()
{
    // If measuring throws, this default result is shown, so the failure looks like "No Results"
    // rather than the failure text.
    MeasurementResult result;
    try {
        result = manager->measureFileWithMarkers(currentFile.toStdString(), customMarkers);
    } catch (const std::exception&) {
        qCritical() << "Error in process custom points";
    }
    showResult(result);
    // Once a cycle forms, showResult has already drawn its markers.
    if (hasValues(result) && !result.markers.empty())
        return;
    // No cycle formed yet: the examiner still sees every point placed so far.
    const PlotPalette& palette = appStyle.plotPalette;
    // Clearing first replaces whatever showResult drew with one diamond per stored point, e.g.
    // three clicks give three diamonds on each plot.
    wavePlot->clearMarkers();
    pointsPlot->clearMarkers();
    for (const QPointF& point : customMarkers) {
        wavePlot->addMarker(customPointMarker(point, palette));
        pointsPlot->addMarker(customPointMarker(point, palette));
    }
    wavePlot->requestReplot();
    pointsPlot->requestReplot();
}

void MainWindow::processMinMax()
{
    showResult(manager->computeResultFromMarkers(wavePlot->getMaxValue(), wavePlot->getMinValue()));
}

void MainWindow::plotClicked(QPointF point)
{
    // Clicks add points only in custom-marker mode.
    if (resultType != 1)
        return;
    // Points build up until the clear button or closing the file empties them, and each click
    // remeasures the whole file with all of them.
    customMarkers.push_back(point);
    processCustomMarkers();
}

void MainWindow::plotMaxChanged(float value)
{
    ui->label_MaxCursor->setText(cursorLabel(QStringLiteral("Max: "), value));
    // Each plot signals only a value that changed, so the echo between them ends after one round.
    wavePlot->setMaxValue(value);
    pointsPlot->setMaxValue(value);
    // Reprocessing runs whatever the result type; in type 2 it recomputes from the moved cursor.
    processCurrentFile();
}

void MainWindow::plotMinChanged(float value)
{
    ui->label_MinCursor->setText(cursorLabel(QStringLiteral("Min: "), value));
    wavePlot->setMinValue(value);
    pointsPlot->setMinValue(value);
    processCurrentFile();
}

void MainWindow::on_btnClearCustomMarkers_clicked()
{
    customMarkers.clear();
    processCurrentFile();
}

void MainWindow::showResult(MeasurementResult result)
{
    currentResult = result;
    const PlotPalette& palette = appStyle.plotPalette;
    // Marks are added to what the plots already hold; this method clears none.
    for (const ResultMarker& marker : result.markers) {
        wavePlot->addMarker(plotMarker(marker, palette));
        pointsPlot->addMarker(plotMarker(marker, palette));
    }
    const bool values = hasValues(result);
    ui->lblNoResults->setVisible(!values);
    // The text is set even while hidden, replacing the "-" of a reset panel or an earlier failure
    // text.
    ui->lblNoResults->setText(QStringLiteral("No Results"));
    for (QWidget* label : {ui->lblRiValue, ui->lblPiValue, ui->lblSdValue, ui->lblFhrValue, ui->lblPsvValue})
        label->setVisible(values);
    ui->lblPsvValue->setToolTip(QStringLiteral("As per Intergrowth21"));
    // The z-score takes the weeks.days value as it stands, as the printed report does.
    const double ga = gestationalAge(patient);
    const ResultLabelTexts texts = resultLabelTexts(result, computeRiZScore(ga, double(result.ri)));
    ui->lblRiValue->setText(texts.ri);
    ui->lblPiValue->setText(texts.pi);
    ui->lblSdValue->setText(texts.sd);
    ui->lblFhrValue->setText(texts.hr);
    ui->lblPsvValue->setText(texts.riz);
    // Earlier points go first, so the nomograms end in the mode of the current result, which the
    // call below sets last.
    showEarlierResults();
    addNomogramPoint(float(ga), result.ri, false);
    wavePlot->requestReplot();
    pointsPlot->requestReplot();
}

void MainWindow::showEarlierResults()
{
    // Cleared first, so an error from an earlier patient or call never lingers.
    earlierResultsError.clear();
    // Without a patient there is nothing to read, nor anything to say.
    if (isEmpty(patient))
        return;
    const EarlierResults earlier = storedResultsOfPatient(database, patient.name, patient.surname, patient.folder);
    earlierResultsError = earlier.readError;
    // On a read failure no earlier point is drawn, and the warning appears again on every shown
    // result.
    if (!earlierResultsError.isEmpty()) {
        prompter->warning(this, tr("Database Read Failure"),
                          tr("Could not read the patient's earlier results from the database; the nomogram "
                             "shows only this result:\n")
                              + earlierResultsError);
        return;
    }
    for (const auto& [ga, ri] : earlier.points)
        addNomogramPoint(float(ga), ri, true);
}

void MainWindow::addNomogramPoint(float gaWeeksDays, float ri, bool history)
{
    const NomogramPoint p = nomogramPoint(double(gaWeeksDays), ri);
    // Both nomograms take the same mode and point.
    for (NomogramPlot* nomogram : {riskScoreNomogram, largeNomogram}) {
        nomogram->setMode(p.mode);
        nomogram->setPoint(p.point, history);
    }
}

void MainWindow::resetResultsPanel()
{
    // With all four indices zero, hasValues(currentResult) is false until a new result is shown.
    currentResult.ri = 0.0f;
    currentResult.pi = 0.0f;
    currentResult.sdRatio = 0.0f;
    currentResult.heartRate = 0.0f;
    currentResult.outcome = -1;
    currentResult.markers.clear();
    storedResult = MeasurementResult();
    ui->lblNoResults->setText(QStringLiteral("-"));
    ui->lblNoResults->show();
    for (QWidget* label : {ui->lblRiValue, ui->lblPiValue, ui->lblSdValue, ui->lblFhrValue, ui->lblPsvValue})
        label->hide();
    ui->lblWarnInfo->clear();
    ui->lblWarnInfo->hide();
    riskScoreNomogram->clearMarkers();
    largeNomogram->clearMarkers();
    earlierResultsError.clear();
    // The swap button toggles, so it is pressed only when swapped; this returns the channels to
    // the manager's unswapped order.
    if (manager->isSwapped())
        on_btnSwapChannels_clicked();
    // This turns the automatic channel-order check back on after a manual swap in the result state
    // turned it off.
    manager->setAutoSwap(true);
    ui->tabWidgetResultType->setCurrentIndex(0);
    ui->btnNomogram->setChecked(false);
    ui->stackedWidget->setCurrentIndex(0);
}

void MainWindow::resetStoredResult()
{
    additionalInfo.clear();
    ui->note_edit->clear();
    storedResult = MeasurementResult();
    // Id 0 addresses no stored result row.
    storedResultId = 0;
    manager->setAutoSwap(true);
}
