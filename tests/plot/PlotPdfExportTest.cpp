#include "plot/PlotPdfExport.h"

#include "PlotTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString nameFor(std::vector<QString> labels, PlotMode mode = PlotMode::timeseries, int pane = 0) {
    PlotCanvasInputs in;
    in.paneID = pane;
    in.mode = mode;
    int column = 0;
    for (QString& label : labels)
        in.series.push_back(makeSeries(column++, {}, std::move(label)));
    return plotPDFSuggestedName(in);
}

PlotTraceLayer sampleLayer(QSizeF size) {
    PlotTraceLayer layer;
    layer.canvasSize = size;
    layer.plotRect = QRectF(0.5, 0, size.width() - 104.5, size.height() - 50);
    layer.traceColors = {QColor("#3B8F6D"), QColor("#497FC2")};
    std::vector<PlotPoint> a, b;
    for (int i = 0; i <= 200; ++i) {
        a.push_back({i / 20.0, std::sin(i / 10.0)});
        b.push_back({i / 20.0, std::cos(i / 7.0)});
    }
    layer.series = {makeSeries(0, a), makeSeries(1, b)};
    layer.plan = PlotDataPlan{{0, 10}, {-1.2, 1.2}, {}, false, false, true};
    return layer;
}

} // namespace

TEST(PlotPdfExport, SuggestedNames) {
    EXPECT_EQ(nameFor({"Accel X"}), "Accel X Time.pdf");
    EXPECT_EQ(nameFor({"Accel X"}, PlotMode::fft), "Accel X FFT.pdf");
    EXPECT_EQ(nameFor({"a/b: c"}), "a-b- c Time.pdf");
    EXPECT_EQ(nameFor({"   "}, PlotMode::timeseries, 2), "Corvane Plot 3 Time.pdf");
    EXPECT_EQ(nameFor({}, PlotMode::timeseries, 2), "Corvane Plot 3 Time.pdf");
    EXPECT_EQ(nameFor({" ? "}), "- Time.pdf");
    EXPECT_EQ(nameFor({"\n"}), "Corvane Plot 1 Time.pdf");
    EXPECT_EQ(nameFor({"x\ty"}), "x-y Time.pdf");
    EXPECT_EQ(nameFor({QString(300, u'a')}).size(), 300 + 9);
}

TEST(PlotPdfExport, LongNamesAreCutAtACharacterBoundary) {
    const QString stem = QString(100, u'a') + QString::fromUtf8("é😀").repeated(40);
    const QString name = stem + " Time.pdf";
    const QString cut = truncatedFileName(name, 255);
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(" Time.pdf"));
    EXPECT_TRUE(name.startsWith(cut.chopped(9)));
    EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut); // no broken surrogate pair
    EXPECT_EQ(truncatedFileName("short Time.pdf", 255), "short Time.pdf");
}

TEST(PlotPdfExport, OnePageOfThePlotSize) {
    EXPECT_TRUE(plotPDFData(sampleLayer({1, 500})).isEmpty());
    const QByteArray pdf = plotPDFData(sampleLayer({640, 300}));
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type/Page\n"),
              1);
    const QRegularExpression mediaBox(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    const auto match = mediaBox.match(QString::fromLatin1(pdf));
    ASSERT_TRUE(match.hasMatch());
    EXPECT_NEAR(match.captured(1).toDouble(), 640, 0.01);
    EXPECT_NEAR(match.captured(2).toDouble(), 300, 0.01);

    // pdftoppm renders it, and the traces are where they are on screen.
    const QString tool = QStandardPaths::findExecutable("pdftoppm");
    if (tool.isEmpty())
        GTEST_SKIP() << "pdftoppm not installed";
    QTemporaryDir dir;
    QFile file(dir.filePath("plot.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    const QString outDir = qEnvironmentVariable("CORVANE_TEST_BIN", dir.path());
    const QString prefix = QDir(outDir).filePath("plot-pdf-render");
    ASSERT_EQ(QProcess::execute(tool, {"-png", "-r", "72", "-singlefile", file.fileName(), prefix}),
              0);
    const QImage image(prefix + ".png");
    ASSERT_EQ(image.size(), QSize(640, 300));
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).saturation() > 60)
                ++coloured;
    EXPECT_GT(coloured, 500);
    // Nothing right of the plot rectangle.
    for (int y = 0; y < image.height(); ++y)
        EXPECT_LT(QColor(image.pixel(600, y)).saturation(), 30);
}

TEST(PlotPdfExport, DragDataOffersBytesAndAFile) {
    const QByteArray pdf = plotPDFData(sampleLayer({320, 200}));
    std::unique_ptr<QMimeData> mime(makePlotPDFMimeData("Accel X Time.pdf", pdf));
    EXPECT_EQ(mime->data("application/pdf"), pdf);
    ASSERT_EQ(mime->urls().size(), 1);
    const QString path = mime->urls().front().toLocalFile();
    EXPECT_TRUE(path.endsWith("/Accel X Time.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), pdf);
    file.close();
    // The file's temporary folder goes with the drag data.
    const QString folder = QFileInfo(path).absolutePath();
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("corvane-plot-"));
    mime.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));

    // A drag that ends without a drop removes it at once.
    std::unique_ptr<QMimeData> cancelled(makePlotPDFMimeData("Accel X Time.pdf", pdf));
    ASSERT_EQ(cancelled->urls().size(), 1);
    const QString cancelledFolder =
        QFileInfo(cancelled->urls().front().toLocalFile()).absolutePath();
    discardPlotPDFFile(*cancelled);
    EXPECT_FALSE(QFileInfo::exists(cancelledFolder));
    EXPECT_TRUE(cancelled->urls().isEmpty());
    EXPECT_EQ(cancelled->data("application/pdf"), pdf);

    std::unique_ptr<QMimeData> empty(makePlotPDFMimeData("x Time.pdf", {}));
    EXPECT_TRUE(empty->urls().isEmpty());
    EXPECT_FALSE(empty->hasFormat("application/pdf"));
}
