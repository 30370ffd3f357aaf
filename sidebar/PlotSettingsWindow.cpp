/*
 * Shows the settings sheet: a scrolling column of sections whose controls write either to the
 * shared UserDefaults or to the BridgeClient, and whose values are read back from both in refresh.
 * The constructor builds every section, evens out label and read-out widths, sizes the window from
 * the result, and only then connects the change signals and fills the controls. A change from any
 * side comes back as a signal and redraws the controls with their signals blocked, so showing a
 * value never writes it again. Number fields apply on editingFinished and then go through
 * showApplied, which lets refresh replace even the focused field's text. The favorite and
 * remembered-URL lists are kept by syncRows, which reuses one row per value.
 */
#include "sidebar/PlotSettingsWindow.h"

#include "core/UserDefaults.h"
#include "plot/NumericDisplayPolicy.h"
#include "plot/PlotTracePalette.h"
#include "session/BridgeClient.h"
#include "settings/RPCFavorites.h"
#include "sidebar/PreferenceListRows.h"
#include "sidebar/PreferenceRules.h"
#include "widgets/Divider.h"
#include "widgets/KeyboardFocusReveal.h"
#include "widgets/LocaleNumberInput.h"
#include "widgets/PaletteFollower.h"
#include "widgets/SegmentButton.h"
#include "widgets/SubmittingField.h"
#include "widgets/SymbolIcons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace P = PreferenceRules;

namespace {

// Every read and write in this sheet goes to the one shared defaults store.
UserDefaults& defaults() {
    return UserDefaults::shared();
}

QLabel* plain(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = plain(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// body receives the section's layout for the caller to fill. An empty title adds no heading, as
// with Trace Colors, which builds its own title row.
QWidget* section(QWidget* parent, const QString& title, QVBoxLayout*& body) {
    auto* box = new QWidget(parent);
    body = new QVBoxLayout(box);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    if (!title.isEmpty())
        body->addWidget(sectionTitle(title, box));
    return box;
}

// Label and read-out columns are as wide as the layout asks, or as their widest text in the
// font at hand; labels sharing a width stay one aligned column.
const char* const labelColumnProperty = "labelColumn";

// The requested width is both the label's starting fixed width and the key of the column it joins.
QLabel* fixedLabel(const QString& text, int width, QWidget* parent) {
    auto* label = plain(text, parent);
    label->setFixedWidth(width);
    label->setProperty(labelColumnProperty, width);
    return label;
}

// Must run once all sections sit under content, because findChildren only finds labels there.
// Labels are grouped by requested width, and each group takes the widest text plus two pixels, or
// the requested width if that is larger. For example, if one 92-pixel label needs 104 pixels in a
// large font, every 92-pixel label becomes 104 wide.
void widenLabelColumns(const QWidget* content) {
    std::map<int, std::vector<QLabel*>> columns;
    for (QLabel* label : content->findChildren<QLabel*>()) {
        const QVariant width = label->property(labelColumnProperty);
        if (width.isValid())
            columns[width.toInt()].push_back(label);
    }
    for (auto& [width, labels] : columns) {
        int widest = width;
        for (QLabel* label : labels)
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(label->text()) + 2);
        for (QLabel* label : labels)
            label->setFixedWidth(widest);
    }
}

void fitReadout(QLabel* readout, const QSlider* slider,
                const std::function<QString(int step)>& textAt) {
    // Starts from the read-out's minimum, which sliderRow fixed to its given width, and measures
    // the text of every step; the resolution slider's 10 steps are each measured.
    int widest = readout->minimumWidth();
    for (int step = slider->minimum(); step <= slider->maximum(); ++step)
        widest = std::max(widest, readout->fontMetrics().horizontalAdvance(textAt(step)) + 2);
    readout->setFixedWidth(widest);
}

QLineEdit* numberField(const QString& placeholder, QWidget* parent) {
    // Return applies the number and keeps the window open.
    auto* field = new SubmittingField(parent);
    // The fixed 96-pixel width and right alignment keep the number fields in one column, whatever
    // they hold.
    field->setPlaceholderText(placeholder);
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(96);
    return field;
}

QHBoxLayout* numberRow(const QString& label, int labelWidth, QLineEdit* field, const QString& unit,
                       QWidget* parent) {
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    // The label names the field, for screen readers too.
    QLabel* name = fixedLabel(label, labelWidth, parent);
    name->setBuddy(field);
    row->addWidget(name);
    row->addWidget(field);
    // The unit is greyed, and the stretch after it keeps label, field and unit together at the
    // left.
    auto* unitLabel = plain(unit, parent);
    unitLabel->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(unitLabel);
    row->addStretch(1);
    return row;
}

QHBoxLayout* sliderRow(const QString& label, int labelWidth, QSlider* slider, QLabel* readout,
                       int readoutWidth, QWidget* parent) {
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    QLabel* name = fixedLabel(label, labelWidth, parent);
    name->setBuddy(slider);
    row->addWidget(name);
    row->addWidget(slider, 1);
    // The given width is only a starting point; fitReadouts later widens it to the longest text.
    readout->setFixedWidth(readoutWidth);
    readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A monospace font keeps the digits in place as the value changes.
    readout->setFont(QFont(QStringLiteral("monospace"), readout->font().pointSize()));
    row->addWidget(readout);
    return row;
}

// What the slider steps stand for.
std::int64_t resolutionAt(int step) {
    // Maps slider position to resolution multiplier: step 0 gives 20, step 4 gives 100 and step 9
    // gives 200. refresh inverts it as (multiplier − 20) / 20, rounded.
    return 20 + 20 * step;
}
double hysteresisAt(int step) {
    // Step 19 asks for 0.95; P::hysteresis turns that fraction into the value that is stored.
    return P::hysteresis(step * 0.05);
}
double smokeMegabytesAt(int step) {
    // Each step is a quarter on the slider's scale, 0 to 5 over 20 steps, which
    // P::smokeStoredMegabytes turns into megabytes.
    return P::smokeStoredMegabytes(step * 0.25);
}

QSlider* steppedSlider(int steps, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    // A range from 0 to steps has steps + 1 positions; a page step of 1 makes Page Up and Page
    // Down move one position, like the arrow keys.
    slider->setRange(0, steps);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::NoTicks);
    return slider;
}

// Written out with grouped digits like the line count ("1,000,000", not "1e+06").
QString localeNumber(double value) {
    // 'f' with the shortest precision writes only as many digits as the value needs, and never an
    // exponent.
    return QLocale().toString(value, 'f', QLocale::FloatingPointShortest);
}

QIcon swatch(const QColor& color) {
    // Drawn at the 28 by 16 the color wells use as icon size, so the swatch is not scaled; the
    // faint dark outline keeps a very light color visible.
    QPixmap pixmap(28, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 27, 15), 3, 3);
    return QIcon(pixmap);
}

QFrame* divider(QWidget* parent) {
    return makeDivider(Qt::Horizontal, parent);
}

} // namespace

// Only the fields' connections to this window are cut, so their editingFinished handlers below
// stop running, while the fields' other connections stay.
PlotSettingsWindow::~PlotSettingsWindow() {
    // A field that holds the focus as the sheet goes loses it while the sheet is no longer
    // itself; what the field then says is for nobody.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        field->disconnect(this);
}

PlotSettingsWindow::PlotSettingsWindow(BridgeClient& bridge, QWidget* parent)
    : QDialog(parent), bridge_(bridge) {
    setWindowTitle(QStringLiteral("Settings"));
    // Window-modal: while the sheet is open it blocks only its parent window.
    setWindowModality(Qt::WindowModal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(16, 12, 16, 12);
    // Its own spacing: a nested layout would take the column's none, and the gear would touch
    // the title.
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    followPalette(icon, [icon] {
        icon->setPixmap(SymbolIcons::pixmap("gearshape"_symbol, 22,
                                            icon->palette().color(QPalette::WindowText),
                                            icon->devicePixelRatioF()));
    });
    auto* title = plain(QStringLiteral("Settings"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    // Done is the default button and only accepts; every control has already applied its own
    // value.
    done->setDefault(true);
    done->setAutoDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(icon);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(done);
    column->addLayout(header);
    column->addWidget(divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The controls are the Tab stops, not the page around them.
    scroll->setFocusPolicy(Qt::ClickFocus);
    // There is no horizontal scrolling, so the content must fit the width, which is why the
    // minimum width is derived from the content below. The vertical bar is always shown, so its
    // width is counted once and the layout does not shift when the content starts to overflow.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    KeyboardFocusReveal::install(scroll);
    auto* content = new QWidget(scroll);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(16, 12, 16, 16);
    sections->setSpacing(18);
    // Sections are built with this window as parent and then moved under content, with dividers
    // between them and none before the first.
    const std::vector<QWidget*> built{buildAppearance(), buildTimeseries(), buildTraceColors(),
                                      buildFFT(),        buildSettings(),   buildLog(),
                                      buildDeviceURLs()};
    for (size_t i = 0; i < built.size(); ++i) {
        if (i > 0)
            sections->addWidget(divider(content));
        built[i]->setParent(content);
        sections->addWidget(built[i]);
    }
    sections->addStretch(1);
    // Both width passes run before the size hint is read below, so the minimum width includes the
    // widened labels and read-outs.
    widenLabelColumns(content);
    fitReadouts();
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    // 480 wide, or wider when this font needs it: every control and value shows at once.
    const int needed = content->minimumSizeHint().width() +
                       scroll->verticalScrollBar()->sizeHint().width() + 2 * scroll->frameWidth();
    // Example: content that needs 430 pixels plus a 15-pixel bar still gets a 480 × 520 minimum,
    // while content that needs 500 gives 515. The window then opens at that width and 640 tall.
    setMinimumSize(std::max(480, needed), 520);
    resize(minimumWidth(), 640);

    // Connected only after every control is built, so no refresh runs against half-built controls.
    connect(&bridge_, &BridgeClient::viewConfigChanged, this, &PlotSettingsWindow::refresh);
    connect(&bridge_, &BridgeClient::rememberedDeviceURLsChanged, this,
            &PlotSettingsWindow::refreshURLs);
    // Any defaults key other than the favorites key refreshes every control, whether or not that
    // key is shown here.
    connect(&defaults(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == P::favoritesKey)
            refreshFavorites();
        else
            refresh();
    });
    // The first reads fill every control, list and swatch before the sheet is shown.
    refresh();
    refreshFavorites();
    refreshURLs();
}

void PlotSettingsWindow::fitReadouts() {
    // Both hysteresis sliders share this percent text, measured step by step.
    const auto percentAt = [](int step) { return P::hysteresisPercentText(hysteresisAt(step)); };
    fitReadout(resolutionReadout_, resolution_,
               [](int step) { return P::resolutionReadout(resolutionAt(step)); });
    fitReadout(yHysteresisReadout_, yHysteresis_, percentAt);
    fitReadout(fftHysteresisReadout_, fftHysteresis_, percentAt);
    fitReadout(smokeReadout_, smoke_,
               [](int step) { return P::smokeReadout(smokeMegabytesAt(step)); });
}

QWidget* PlotSettingsWindow::buildAppearance() {
    QVBoxLayout* body = nullptr;
    QWidget* box = section(this, QStringLiteral("Appearance"), body);
    auto* row = new QHBoxLayout();
    // Shares the 92-pixel label column with Detrend, Default window, Resolution, Smoke and
    // Scrollback.
    row->addWidget(fixedLabel(QStringLiteral("Theme"), 92, box));
    theme_ = new QButtonGroup(box);
    int id = 0;
    for (const char* name : {"System", "Dark", "Light"}) {
        auto* button = new SegmentButton(QString::fromLatin1(name), box);
        // A screen reader names the row with the choice: "None" alone says nothing of what.
        button->setAccessibleName(QStringLiteral("Theme: ") + button->text());
        // The id is the position in the list and is cast to ThemePreference when clicked, and
        // refresh checks the button whose id is the parsed theme, so these names must follow that
        // enum's order.
        theme_->addButton(button, id++);
        row->addWidget(button);
    }
    row->addStretch(1);
    body->addLayout(row);
    // The choice is stored as the preference's raw text, which refresh reads back through
    // P::theme.
    connect(theme_, &QButtonGroup::idClicked, this,
            [](int id) { defaults().setValue(P::themeKey, rawText(ThemePreference(id))); });
    return box;
}

QWidget* PlotSettingsWindow::buildTimeseries() {
    QVBoxLayout* body = nullptr;
    QWidget* box = section(this, QStringLiteral("Timeseries"), body);
    // FPCS is written to the bridge's view configuration and the comm/hub switch to the defaults;
    // refresh reads each back from where it was written.
    fpcs_ = new QCheckBox(QStringLiteral("FPCS downsampling"), box);
    suppressCommHub_ = new QCheckBox(QStringLiteral("Skip comm/hub default graph"), box);
    body->addWidget(fpcs_);
    body->addWidget(suppressCommHub_);
    defaultWindow_ = numberField(QStringLiteral("Seconds"), box);
    body->addLayout(
        numberRow(QStringLiteral("Default window"), 92, defaultWindow_, QStringLiteral("s"), box));
    resolution_ = steppedSlider(9, box); // 20 ... 200 in steps of 20
    resolutionReadout_ = plain({}, box);
    body->addLayout(
        sliderRow(QStringLiteral("Resolution"), 92, resolution_, resolutionReadout_, 52, box));
    yHysteresis_ = steppedSlider(19, box); // 0 ... 0.95 in steps of 0.05
    yHysteresisReadout_ = plain({}, box);
    // Wrapping the row in a widget lets it carry a tooltip, which a layout cannot; zero margins
    // keep it aligned with the plain rows.
    auto* hysteresisRow = new QWidget(box);
    // Uses its own 112-pixel column, shared with Axis hysteresis and the Settings rows, whose
    // labels are longer.
    hysteresisRow->setLayout(sliderRow(QStringLiteral("Y-axis hysteresis"), 112, yHysteresis_,
                                       yHysteresisReadout_, 48, hysteresisRow));
    hysteresisRow->layout()->setContentsMargins(0, 0, 0, 0);
    hysteresisRow->setToolTip(QStringLiteral("Timeseries y-axis range hysteresis. Larger values "
                                             "make axis range changes less frequent."));
    body->addWidget(hysteresisRow);

    connect(fpcs_, &QCheckBox::toggled, this, [this](bool on) {
        bridge_.setDecimationMethod(on ? DecimationMethod::fpcs : DecimationMethod::none);
    });
    connect(suppressCommHub_, &QCheckBox::toggled, this,
            [](bool on) { defaults().setValue(P::suppressCommHubKey, on); });
    // A readable number is converted by P::defaultWindowWrite, stored, sent to the bridge as the
    // window length, and clears any not-set notice; unreadable text shows the notice with its
    // reason instead. Either way, showApplied then puts the stored value back in the field, so bad
    // text is replaced by the last good value.
    connect(defaultWindow_, &QLineEdit::editingFinished, this, [this] {
        if (const auto value = LocaleNumberInput::readNumber(defaultWindow_->text())) {
            const double stored = P::defaultWindowWrite(*value);
            defaults().setValue(P::defaultWindowSecondsKey, stored);
            bridge_.setWindowSeconds(stored);
            bridge_.clearFieldNotSet(P::defaultWindowSecondsKey);
        } else {
            bridge_.showFieldNotSet(P::defaultWindowSecondsKey, QStringLiteral("Default window"),
                                    LocaleNumberInput::numberReason(defaultWindow_->text()));
        }
        showApplied(defaultWindow_);
    });
    // Slider moves go straight to the bridge, and the multiplier comes back through
    // viewConfigChanged.
    connect(resolution_, &QSlider::valueChanged, this,
            [this](int step) { bridge_.setResolutionMultiplier(resolutionAt(step)); });
    connect(yHysteresis_, &QSlider::valueChanged, this,
            [](int step) { defaults().setValue(P::yHysteresisKey, hysteresisAt(step)); });
    return box;
}

QWidget* PlotSettingsWindow::buildTraceColors() {
    QVBoxLayout* body = nullptr;
    // Untitled, because the title sits in its own row beside Reset.
    QWidget* box = section(this, QString(), body);
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(sectionTitle(QStringLiteral("Trace Colors"), box));
    titleRow->addStretch(1);
    resetColors_ = new QPushButton(QStringLiteral("Reset"), box);
    titleRow->addWidget(resetColors_);
    body->addLayout(titleRow);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    auto* spacer = new QWidget(box);
    // A fixed 56-pixel spacer keeps the column of trace labels at least that wide.
    spacer->setFixedSize(56, 1);
    grid->addWidget(spacer, 0, 0);
    for (int dark = 0; dark < 2; ++dark) {
        auto* head = plain(dark ? QStringLiteral("Dark") : QStringLiteral("Light"), box);
        head->setForegroundRole(QPalette::PlaceholderText);
        grid->addWidget(head, 0, dark + 1);
    }
    // Five traces, each with a Light well in column 1 and a Dark well in column 2, kept in
    // wells_[dark][trace].
    for (int i = 0; i < 5; ++i) {
        auto* label = plain(QStringLiteral("Trace %1").arg(i + 1), box);
        label->setForegroundRole(QPalette::PlaceholderText);
        label->setToolTip(QStringLiteral("Trace %1 color").arg(i + 1));
        grid->addWidget(label, i + 1, 0);
        for (int dark = 0; dark < 2; ++dark) {
            auto* well = new QToolButton(box);
            well->setIconSize(QSize(28, 16));
            well->setAccessibleName(
                QStringLiteral("%1 trace %2").arg(dark ? "Dark" : "Light").arg(i + 1));
            well->setToolTip(QStringLiteral("Trace %1 color").arg(i + 1));
            wells_[size_t(dark)][size_t(i)] = well;
            grid->addWidget(well, i + 1, dark + 1);
            connect(well, &QToolButton::clicked, this, [this, i, dark] {
                const QString key =
                    dark ? PlotTracePalette::darkPaletteKey : PlotTracePalette::lightPaletteKey;
                const QStringList& fallback = dark ? PlotTracePalette::defaultDarkHexColors()
                                                   : PlotTracePalette::defaultLightHexColors();
                const QString& rawDefault = dark ? PlotTracePalette::defaultDarkRawValue()
                                                 : PlotTracePalette::defaultLightRawValue();
                // The dialog opens on the stored color, or on the palette's default for that trace
                // when the stored text yields none.
                const QColor current =
                    P::traceColor(defaults().stringValue(key, rawDefault), fallback, i);
                auto* dialog = new QColorDialog(current, this);
                // Deleted when it closes; open() returns at once, and the choice arrives through
                // colorSelected.
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->setOption(QColorDialog::ShowAlphaChannel, false);
                connect(dialog, &QColorDialog::colorSelected, this,
                        [this, i, dark](const QColor& color) { pickColor(i, dark, color); });
                dialog->open();
            });
        }
    }
    // The empty fourth column takes the spare width, which keeps the wells at the left.
    grid->setColumnStretch(3, 1);
    body->addLayout(grid);
    // Both palettes go back to their raw defaults; the defaults signal then redraws the swatches
    // and disables Reset.
    connect(resetColors_, &QPushButton::clicked, this, [] {
        defaults().setValue(PlotTracePalette::lightPaletteKey,
                            PlotTracePalette::defaultLightRawValue());
        defaults().setValue(PlotTracePalette::darkPaletteKey,
                            PlotTracePalette::defaultDarkRawValue());
    });
    return box;
}

// The palette is read again when the color is picked, not when the dialog opened, so only the
// trace at index changes and a change made meanwhile to another trace is kept.
void PlotSettingsWindow::pickColor(int index, bool dark, const QColor& color) {
    const QString key = dark ? PlotTracePalette::darkPaletteKey : PlotTracePalette::lightPaletteKey;
    const QStringList& fallback =
        dark ? PlotTracePalette::defaultDarkHexColors() : PlotTracePalette::defaultLightHexColors();
    const QString& rawDefault =
        dark ? PlotTracePalette::defaultDarkRawValue() : PlotTracePalette::defaultLightRawValue();
    defaults().setValue(
        key, P::pickTraceColor(defaults().stringValue(key, rawDefault), fallback, index, color));
}

QWidget* PlotSettingsWindow::buildFFT() {
    QVBoxLayout* body = nullptr;
    QWidget* box = section(this, QStringLiteral("FFT"), body);
    auto* detrendRow = new QHBoxLayout();
    detrendRow->addWidget(fixedLabel(QStringLiteral("Detrend"), 92, box));
    detrend_ = new QButtonGroup(box);
    int id = 0;
    for (const char* name : {"None", "Mean", "Linear", "Quadratic"}) {
        auto* button = new SegmentButton(QString::fromLatin1(name), box);
        button->setAccessibleName(QStringLiteral("Detrend: ") + button->text());
        // As with the theme, the id is cast to DetrendMethod and refresh checks button
        // int(view.detrend), so these four names follow that enum's order.
        detrend_->addButton(button, id++);
        detrendRow->addWidget(button);
    }
    detrendRow->addStretch(1);
    body->addLayout(detrendRow);
    auto* logRow = new QHBoxLayout();
    logRow->setSpacing(12);
    logX_ = new QCheckBox(QStringLiteral("Log Frequency"), box);
    logY_ = new QCheckBox(QStringLiteral("Log Amplitude"), box);
    logRow->addWidget(logX_);
    logRow->addWidget(logY_);
    logRow->addStretch(1);
    body->addLayout(logRow);
    fftHysteresis_ = steppedSlider(19, box);
    fftHysteresisReadout_ = plain({}, box);
    auto* hysteresisRow = new QWidget(box);
    hysteresisRow->setLayout(sliderRow(QStringLiteral("Axis hysteresis"), 112, fftHysteresis_,
                                       fftHysteresisReadout_, 48, hysteresisRow));
    hysteresisRow->layout()->setContentsMargins(0, 0, 0, 0);
    hysteresisRow->setToolTip(QStringLiteral(
        "FFT axis range hysteresis. Log axes use this as a fraction of an order of magnitude."));
    body->addWidget(hysteresisRow);
    connect(detrend_, &QButtonGroup::idClicked, this,
            [this](int id) { bridge_.setDetrend(DetrendMethod(id)); });
    connect(logX_, &QCheckBox::toggled, this, [this](bool on) { bridge_.setFFTLogX(on); });
    connect(logY_, &QCheckBox::toggled, this, [this](bool on) { bridge_.setFFTLogY(on); });
    connect(fftHysteresis_, &QSlider::valueChanged, this,
            [](int step) { defaults().setValue(P::fftHysteresisKey, hysteresisAt(step)); });
    return box;
}

QWidget* PlotSettingsWindow::buildSettings() {
    QVBoxLayout* body = nullptr;
    QWidget* box = section(this, QStringLiteral("Settings"), body);
    floatPrecision_ = numberField(QStringLiteral("Precision"), box);
    sliderRate_ = numberField(QStringLiteral("Rate"), box);
    captureDelay_ = numberField(QStringLiteral("Delay"), box);
    body->addLayout(numberRow(QStringLiteral("Float precision"), 112, floatPrecision_,
                              QStringLiteral("ppm"), box));
    body->addLayout(
        numberRow(QStringLiteral("Slider rate"), 112, sliderRate_, QStringLiteral("Hz"), box));
    auto* delayRow = new QWidget(box);
    delayRow->setLayout(numberRow(QStringLiteral("Capture delay"), 112, captureDelay_,
                                  QStringLiteral("s"), delayRow));
    delayRow->layout()->setContentsMargins(0, 0, 0, 0);
    delayRow->setToolTip(QStringLiteral("How long Auto capture waits after a capture reply is "
                                        "read out before triggering the next capture."));
    body->addWidget(delayRow);

    // Binds one number field. A readable number goes through write, which may give nothing to
    // store, and clears the not-set notice either way; unreadable text shows the notice instead.
    // showApplied then shows what is stored.
    const auto bindNumber = [this](QLineEdit* field, const QString& key, const QString& name,
                                   std::function<std::optional<double>(double)> write) {
        connect(field, &QLineEdit::editingFinished, this, [this, field, key, name, write] {
            if (const auto value = LocaleNumberInput::readNumber(field->text())) {
                if (const auto stored = write(*value))
                    defaults().setValue(key, *stored);
                bridge_.clearFieldNotSet(key);
            } else {
                bridge_.showFieldNotSet(key, name, LocaleNumberInput::numberReason(field->text()));
            }
            showApplied(field);
        });
    };
    bindNumber(floatPrecision_, P::floatPrecisionKey, QStringLiteral("Float precision"),
               P::floatPrecisionWrite);
    // Wrapped so the result fits the binder's optional type; for these two fields a value to store
    // is always present.
    bindNumber(sliderRate_, P::sliderRateKey, QStringLiteral("Slider rate"),
               [](double v) -> std::optional<double> { return P::sliderRate(v); });
    bindNumber(captureDelay_, P::captureDelayKey, QStringLiteral("Capture delay"),
               [](double v) -> std::optional<double> { return P::captureDelay(v); });

    auto* favorites = new QWidget(box);
    auto* list = new QVBoxLayout(favorites);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    list->addWidget(plain(QStringLiteral("Favorite settings"), favorites));
    // A new favorite is added to the ids stored at that moment; the rows below are redrawn by
    // refreshFavorites when the defaults report the favorites key.
    favoriteAdd_ = new PreferenceAddRow(
        QStringLiteral("setting.name"), QStringLiteral("Add favorite setting"),
        [](const QString& text) {
            RPCFavorites::store(FavoriteListEdits::added(RPCFavorites::storedIds(), text));
        },
        favorites);
    list->addWidget(favoriteAdd_);
    // Shown only while there are no favorites; refreshFavorites toggles it.
    noFavorites_ = plain(QStringLiteral("No favorite settings"), favorites);
    noFavorites_->setForegroundRole(QPalette::PlaceholderText);
    list->addWidget(noFavorites_);
    favoriteRows_ = new QVBoxLayout();
    favoriteRows_->setSpacing(8);
    list->addLayout(favoriteRows_);
    body->addWidget(favorites);
    return box;
}

QWidget* PlotSettingsWindow::buildLog() {
    QVBoxLayout* body = nullptr;
    QWidget* box = section(this, QStringLiteral("Log"), body);
    logOnStartup_ = new QCheckBox(QStringLiteral("Log on startup"), box);
    body->addWidget(logOnStartup_);
    smoke_ = steppedSlider(20, box); // 0 ... 5 in quarter decades
    smokeReadout_ = plain({}, box);
    body->addLayout(sliderRow(QStringLiteral("Smoke"), 92, smoke_, smokeReadout_, 82, box));
    scrollback_ = numberField(QStringLiteral("Lines"), box);
    body->addLayout(
        numberRow(QStringLiteral("Scrollback"), 92, scrollback_, QStringLiteral("lines"), box));
    connect(logOnStartup_, &QCheckBox::toggled, this,
            [](bool on) { defaults().setValue(P::logOnStartupKey, on); });
    connect(smoke_, &QSlider::valueChanged, this,
            [](int step) { defaults().setValue(P::smokeThresholdKey, smokeMegabytesAt(step)); });
    // Only whole numbers are accepted. The limit from P::scrollback is stored and applied at once,
    // trimming the messages the bridge already holds.
    connect(scrollback_, &QLineEdit::editingFinished, this, [this] {
        if (const auto value = LocaleNumberInput::readWholeNumber(scrollback_->text())) {
            const auto limit = P::scrollback(*value);
            defaults().setValue(P::logLineLimitKey, qint64(limit));
            bridge_.trimLogMessages(limit);
            bridge_.clearFieldNotSet(P::logLineLimitKey);
        } else {
            bridge_.showFieldNotSet(P::logLineLimitKey, QStringLiteral("Scrollback"),
                                    LocaleNumberInput::wholeNumberReason(scrollback_->text()));
        }
        showApplied(scrollback_);
    });
    return box;
}

QWidget* PlotSettingsWindow::buildDeviceURLs() {
    QVBoxLayout* body = nullptr;
    QWidget* box = section(this, QStringLiteral("Device URLs"), body);
    // The URL goes to the bridge, and the rows below are redrawn when the bridge emits
    // rememberedDeviceURLsChanged.
    urlAdd_ = new PreferenceAddRow(
        QStringLiteral("tcp://localhost:5555"), QStringLiteral("Remember device URL"),
        [this](const QString& text) { bridge_.addRememberedDeviceURL(text); }, box);
    body->addWidget(urlAdd_);
    noURLs_ = plain(QStringLiteral("No remembered URLs"), box);
    noURLs_->setForegroundRole(QPalette::PlaceholderText);
    body->addWidget(noURLs_);
    urlRows_ = new QVBoxLayout();
    urlRows_->setSpacing(8);
    body->addLayout(urlRows_);
    return box;
}

void PlotSettingsWindow::showApplied(QLineEdit* field) {
    // Return applies the number and the focus stays in the field, which now shows what was
    // stored (2.4 reads 2).
    applied_ = field;
    // applied_ lasts for this one refresh only: the field that just applied may be overwritten
    // despite having focus, while any other focused field keeps its text.
    refresh();
    applied_ = nullptr;
}

// Text that already matches is left alone, so an unchanged field keeps its caret and selection.
void PlotSettingsWindow::setFieldText(QLineEdit* field, const QString& text) {
    // A field being typed in keeps the user's text.
    if ((field == applied_ || !field->hasFocus()) && field->text() != text)
        field->setText(text);
}

void PlotSettingsWindow::refresh() {
    auto& d = defaults();
    const ViewConfig& view = bridge_.viewConfig();
    // Showing a value never writes it back: every control is set with its signals blocked.
    const QSignalBlocker blockers[] = {QSignalBlocker(theme_),
                                       QSignalBlocker(fpcs_),
                                       QSignalBlocker(suppressCommHub_),
                                       QSignalBlocker(resolution_),
                                       QSignalBlocker(yHysteresis_),
                                       QSignalBlocker(detrend_),
                                       QSignalBlocker(logX_),
                                       QSignalBlocker(logY_),
                                       QSignalBlocker(fftHysteresis_),
                                       QSignalBlocker(logOnStartup_),
                                       QSignalBlocker(smoke_)};
    // The line fields need no blocker, because setText does not emit editingFinished, the one
    // signal their handlers use. The theme button is found by the id P::theme parses from the
    // stored text, with "system" when nothing is stored.
    theme_->button(int(P::theme(d.stringValue(P::themeKey, QStringLiteral("system")))))
        ->setChecked(true);
    fpcs_->setChecked(view.decimationMethod == DecimationMethod::fpcs);
    suppressCommHub_->setChecked(d.boolValue(P::suppressCommHubKey, true));
    setFieldText(defaultWindow_, localeNumber(P::defaultWindowRead(d.doubleValue(
                                     P::defaultWindowSecondsKey, P::defaultWindowSecondsDefault))));
    // Example: a multiplier of 100 puts the slider at (100 − 20) / 20 = 4; the read-out shows the
    // bridge's value itself.
    resolution_->setValue(int(std::lround((double(view.resolutionMultiplier) - 20) / 20)));
    resolutionReadout_->setText(P::resolutionReadout(view.resolutionMultiplier));
    const double y = d.doubleValue(P::yHysteresisKey, P::hysteresisDefault);
    // The stored fraction is divided back into 0.05 steps and rounded, so 0.3 gives step 6; the
    // read-out shows the stored value, not the step.
    yHysteresis_->setValue(int(std::lround(P::hysteresis(y) / 0.05)));
    yHysteresisReadout_->setText(P::hysteresisPercentText(y));
    detrend_->button(int(view.detrend))->setChecked(true);
    logX_->setChecked(view.fftLogX);
    logY_->setChecked(view.fftLogY);
    const double f = d.doubleValue(P::fftHysteresisKey, P::hysteresisDefault);
    fftHysteresis_->setValue(int(std::lround(P::hysteresis(f) / 0.05)));
    fftHysteresisReadout_->setText(P::hysteresisPercentText(f));
    setFieldText(floatPrecision_, localeNumber(P::floatPrecisionRead(d.doubleValue(
                                      P::floatPrecisionKey, P::floatPrecisionDefault))));
    setFieldText(sliderRate_, localeNumber(P::sliderRate(
                                  d.doubleValue(P::sliderRateKey, P::sliderRateDefault))));
    setFieldText(captureDelay_, localeNumber(P::captureDelay(
                                    d.doubleValue(P::captureDelayKey, P::captureDelayDefault))));
    logOnStartup_->setChecked(d.boolValue(P::logOnStartupKey, false));
    const double smoke = d.doubleValue(P::smokeThresholdKey, P::smokeThresholdDefault);
    // A stored threshold beyond the slider's top is shown at the last step, 20, while the read-out
    // still names the stored value.
    smoke_->setValue(int(std::lround(std::min(P::smokeSliderPosition(smoke), 5.0) / 0.25)));
    smokeReadout_->setText(P::smokeReadout(smoke));
    // Scrollback is shown as a whole number with the locale's digit grouping.
    setFieldText(scrollback_, QLocale().toString(qlonglong(P::scrollback(
                                  d.integerValue(P::logLineLimitKey, P::logLineLimitDefault)))));

    for (int dark = 0; dark < 2; ++dark) {
        const QString key =
            dark ? PlotTracePalette::darkPaletteKey : PlotTracePalette::lightPaletteKey;
        const QString& rawDefault = dark ? PlotTracePalette::defaultDarkRawValue()
                                         : PlotTracePalette::defaultLightRawValue();
        const QStringList& fallback = dark ? PlotTracePalette::defaultDarkHexColors()
                                           : PlotTracePalette::defaultLightHexColors();
        // The swatches are redrawn on every refresh, so a change to either palette made anywhere
        // shows here.
        for (int i = 0; i < 5; ++i)
            wells_[size_t(dark)][size_t(i)]->setIcon(
                swatch(P::traceColor(d.stringValue(key, rawDefault), fallback, i)));
    }
    // Reset is enabled only while at least one palette differs from its default.
    resetColors_->setEnabled(!P::palettesAreDefault(
        d.stringValue(PlotTracePalette::lightPaletteKey, PlotTracePalette::defaultLightRawValue()),
        d.stringValue(PlotTracePalette::darkPaletteKey, PlotTracePalette::defaultDarkRawValue())));
}

namespace {

// Keeps one row per value, in the given order, reusing rows whose value is still listed.
void syncRows(QVBoxLayout* layout, std::map<QString, PreferenceListRow*>& rows,
              const QStringList& values,
              const std::function<PreferenceListRow*(const QString&)>& make) {
    // Example: with rows for a and b and values [b, c], b's row is kept, a row is made for c, and
    // a's row is scheduled for deletion.
    std::map<QString, PreferenceListRow*> kept;
    for (const QString& value : values) {
        auto it = rows.find(value);
        kept[value] = it != rows.end() ? it->second : make(value);
    }
    // deleteLater rather than delete, so a row still running one of its own callbacks, such as its
    // remove button, is not destroyed under it.
    for (auto& [value, row] : rows)
        if (!kept.count(value))
            row->deleteLater();
    // Emptying the layout deletes only its items, not the row widgets, which are then added back
    // in the order of values.
    while (layout->count() > 0)
        delete layout->takeAt(0);
    for (const QString& value : values)
        layout->addWidget(kept[value]);
    rows = std::move(kept);
}

} // namespace

void PlotSettingsWindow::refreshFavorites() {
    // Each row's save and remove actions read the stored ids again when they run, so they edit the
    // list as it is at that moment.
    const QStringList ids = RPCFavorites::storedIds();
    noFavorites_->setVisible(ids.isEmpty());
    syncRows(favoriteRows_, favoriteRowByValue_, ids, [](const QString& id) {
        return new PreferenceListRow(
            id,
            {QStringLiteral("setting.name"), QStringLiteral("Save favorite setting"),
             QStringLiteral("Remove favorite setting"), true, QStringLiteral("Favorite setting")},
            [](const QString& old, const QString& text) {
                RPCFavorites::store(
                    FavoriteListEdits::updated(RPCFavorites::storedIds(), old, text));
            },
            [](const QString& value) {
                RPCFavorites::store(FavoriteListEdits::removed(RPCFavorites::storedIds(), value));
            });
    });
}

void PlotSettingsWindow::refreshURLs() {
    const QStringList urls = bridge_.rememberedDeviceURLs();
    noURLs_->setVisible(urls.isEmpty());
    syncRows(urlRows_, urlRowByValue_, urls, [this](const QString& url) {
        return new PreferenceListRow(
            url,
            {QStringLiteral("URL"), QStringLiteral("Save URL"), QStringLiteral("Forget URL"), false,
             QStringLiteral("Remembered device URL")},
            [this](const QString& old, const QString& text) {
                bridge_.updateRememberedDeviceURL(old, text);
            },
            [this](const QString& value) { bridge_.removeRememberedDeviceURL(value); });
    });
}

QStringList PlotSettingsWindow::favoriteRowValues() const {
    QStringList values;
    // Reads the rows back in layout order; the cast holds because syncRows puts only
    // PreferenceListRow widgets into this layout.
    for (int i = 0; i < favoriteRows_->count(); ++i)
        values << static_cast<PreferenceListRow*>(favoriteRows_->itemAt(i)->widget())->value();
    return values;
}

QStringList PlotSettingsWindow::urlRowValues() const {
    QStringList values;
    // The same read-back for the remembered URLs, whose layout syncRows also fills only with
    // PreferenceListRow widgets.
    for (int i = 0; i < urlRows_->count(); ++i)
        values << static_cast<PreferenceListRow*>(urlRows_->itemAt(i)->widget())->value();
    return values;
}
