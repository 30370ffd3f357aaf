/*
 * Declares the preferences dialog: a reference to the bridge client, one pointer per control, and
 * public accessors that hand those pointers to tests and keyboard code. Each section has a private
 * build function that returns its page widget. The control pointers start null, so an accessor
 * returns null until its control has been stored. The favourite and URL lists each keep an add
 * row, an empty-list label, a layout of rows and a map from an entry's value to its row widget.
 */
#pragma once

#include <QDialog>

#include <array>
#include <map>

class BridgeClient;
class PreferenceAddRow;
class PreferenceListRow;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

// The preferences sheet of a document window: stored preferences shared by every window,
// and the view settings of this window's session. Every change applies at once.
class PlotSettingsWindow final : public QDialog {
    Q_OBJECT
public:
    explicit PlotSettingsWindow(BridgeClient& bridge, QWidget* parent = nullptr);
    ~PlotSettingsWindow() override;

    // Controls, for tests and keyboard access.
    QButtonGroup* themeGroup() const { return theme_; }
    QCheckBox* fpcsToggle() const { return fpcs_; }
    QCheckBox* suppressCommHubToggle() const { return suppressCommHub_; }
    QLineEdit* defaultWindowField() const { return defaultWindow_; }
    QSlider* resolutionSlider() const { return resolution_; }
    QLabel* resolutionReadout() const { return resolutionReadout_; }
    QSlider* yHysteresisSlider() const { return yHysteresis_; }
    QLabel* yHysteresisReadout() const { return yHysteresisReadout_; }
    QSlider* fftHysteresisSlider() const { return fftHysteresis_; }
    QLabel* fftHysteresisReadout() const { return fftHysteresisReadout_; }
    QButtonGroup* detrendGroup() const { return detrend_; }
    QCheckBox* logFrequencyToggle() const { return logX_; }
    QCheckBox* logAmplitudeToggle() const { return logY_; }
    QLineEdit* floatPrecisionField() const { return floatPrecision_; }
    QLineEdit* sliderRateField() const { return sliderRate_; }
    QLineEdit* captureDelayField() const { return captureDelay_; }
    QCheckBox* logOnStartupToggle() const { return logOnStartup_; }
    QSlider* smokeSlider() const { return smoke_; }
    QLabel* smokeReadout() const { return smokeReadout_; }
    QLineEdit* scrollbackField() const { return scrollback_; }
    QPushButton* resetColorsButton() const { return resetColors_; }
    // The outer index is the dark flag (false is 0, true is 1) and the inner index is the slot, so
    // colorWell(2, true) reads wells_[1][2]. Neither index is range-checked: index must be 0 to 4.
    QToolButton* colorWell(int index, bool dark) const {
        return wells_[size_t(dark)][size_t(index)];
    }
    PreferenceAddRow* favoriteAddRow() const { return favoriteAdd_; }
    PreferenceAddRow* urlAddRow() const { return urlAdd_; }
    QStringList favoriteRowValues() const;
    QStringList urlRowValues() const;

    // Stores a picked colour for a trace slot (the colour dialog ends here).
    void pickColor(int index, bool dark, const QColor& color);

private:
    void fitReadouts();
    QWidget* buildAppearance();
    QWidget* buildTimeseries();
    QWidget* buildTraceColors();
    QWidget* buildFFT();
    QWidget* buildSettings();
    QWidget* buildLog();
    QWidget* buildDeviceURLs();
    void refresh();
    void showApplied(QLineEdit* field);
    void setFieldText(QLineEdit* field, const QString& text);
    void refreshFavorites();
    void refreshURLs();

    // Held as a reference, so the client must outlive this dialog and can never be swapped for
    // another.
    BridgeClient& bridge_;
    QButtonGroup* theme_ = nullptr;
    QCheckBox* fpcs_ = nullptr;
    QCheckBox* suppressCommHub_ = nullptr;
    QLineEdit* defaultWindow_ = nullptr;
    QSlider* resolution_ = nullptr;
    QLabel* resolutionReadout_ = nullptr;
    QSlider* yHysteresis_ = nullptr;
    QLabel* yHysteresisReadout_ = nullptr;
    QSlider* fftHysteresis_ = nullptr;
    QLabel* fftHysteresisReadout_ = nullptr;
    QButtonGroup* detrend_ = nullptr;
    QCheckBox* logX_ = nullptr;
    QCheckBox* logY_ = nullptr;
    QLineEdit* floatPrecision_ = nullptr;
    QLineEdit* sliderRate_ = nullptr;
    QLineEdit* captureDelay_ = nullptr;
    QCheckBox* logOnStartup_ = nullptr;
    QSlider* smoke_ = nullptr;
    QLabel* smokeReadout_ = nullptr;
    QLineEdit* scrollback_ = nullptr;
    QLineEdit* applied_ = nullptr; // the field whose Return is being applied
    QPushButton* resetColors_ = nullptr;
    // Two rows of five wells: row 0 serves dark == false and row 1 serves dark == true, matching
    // colorWell's indexing.
    std::array<std::array<QToolButton*, 5>, 2> wells_{};
    PreferenceAddRow* favoriteAdd_ = nullptr;
    QLabel* noFavorites_ = nullptr;
    QVBoxLayout* favoriteRows_ = nullptr;
    // Keyed and ordered by entry value. Because std::map keys are unique, each value maps to at
    // most one row.
    std::map<QString, PreferenceListRow*> favoriteRowByValue_;
    PreferenceAddRow* urlAdd_ = nullptr;
    QLabel* noURLs_ = nullptr;
    QVBoxLayout* urlRows_ = nullptr;
    std::map<QString, PreferenceListRow*> urlRowByValue_;
};
