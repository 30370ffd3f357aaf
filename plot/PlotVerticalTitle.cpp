#include "plot/PlotVerticalTitle.h"

#include "plot/PlotTextWidths.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <utility>

namespace {

// Where a line may end and the next begin: after a blank (which neither line keeps), or after
// a point, slash, underscore or comma that a letter follows ("environment." "temperature").
struct Cut {
    qsizetype end;
    qsizetype next;
};

std::vector<Cut> cutsOf(const QString& title) {
    std::vector<Cut> cuts;
    for (qsizetype i = 1; i < title.size(); ++i) {
        const QChar before = title[i - 1];
        if (before == u' ' && title[i] != u' ')
            cuts.push_back({i - 1, i});
        else if ((before == u'.' || before == u'/' || before == u'_' || before == u',') &&
                 title[i] != u' ')
            cuts.push_back({i, i});
    }
    return cuts;
}

// The title in pieces between its cuts: piece k runs from cut k - 1 to cut k (the first from
// the start, the last to the end). A line holds the pieces first...last, trimmed.
class TitlePieces {
public:
    TitlePieces(const QString& title, const std::vector<Cut>& cuts, const PlotTextWidths& widths)
        : title_(title), cuts_(cuts), widths_(widths) {}

    std::size_t count() const { return cuts_.size() + 1; }
    qsizetype start(std::size_t k) const { return k == 0 ? 0 : cuts_[k - 1].next; }
    qsizetype end(std::size_t k) const { return k == cuts_.size() ? title_.size() : cuts_[k].end; }
    QString line(std::size_t first, std::size_t last) const {
        return title_.mid(start(first), end(last) - start(first)).trimmed();
    }
    double measured(std::size_t first, std::size_t last) const {
        return widths_.advance(line(first, last));
    }

    // Every line's width from a few short texts: each piece's and each pair of neighbours',
    // whose difference is what the two add where they meet (the blank between them, their
    // kerning). Text is shaped glyph by glyph with its neighbours, so a line's width is the
    // sum of these, exactly as measured whole. False where the sum does not hold: tabs (whose
    // width depends on where they stand) or a piece that is only blanks (trimmed away with
    // what follows it).
    bool model() {
        if (title_.contains(u'\t'))
            return false;
        const std::size_t n = count();
        whole_.resize(n);
        leading_.resize(n);
        trailing_.resize(n);
        alone_.resize(n);
        pieceSums_.assign(n + 1, 0);
        meetSums_.assign(n, 0);
        for (std::size_t k = 0; k < n; ++k) {
            const QString piece = title_.mid(start(k), end(k) - start(k));
            const QString trimmed = piece.trimmed();
            if (trimmed.isEmpty())
                return false;
            const qsizetype lead = piece.indexOf(trimmed);
            whole_[k] = widths_.advance(piece);
            leading_[k] = lead == 0 ? whole_[k] : widths_.advance(piece.mid(lead));
            trailing_[k] = lead + trimmed.size() == piece.size()
                               ? whole_[k]
                               : widths_.advance(piece.left(lead + trimmed.size()));
            alone_[k] = trimmed.size() == piece.size() ? whole_[k] : widths_.advance(trimmed);
            pieceSums_[k + 1] = pieceSums_[k] + whole_[k];
        }
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const double pair = widths_.advance(title_.mid(start(k), end(k + 1) - start(k)));
            meetSums_[k + 1] = meetSums_[k] + (pair - whole_[k] - whole_[k + 1]);
        }
        return true;
    }
    // The width of the line of pieces first...last, from the model.
    double modelled(std::size_t first, std::size_t last) const {
        if (first == last)
            return alone_[first];
        return leading_[first] + (pieceSums_[last] - pieceSums_[first + 1]) + trailing_[last] +
               (meetSums_[last] - meetSums_[first]);
    }

private:
    const QString& title_;
    const std::vector<Cut>& cuts_;
    const PlotTextWidths& widths_;
    // Per piece: whole, without its leading blanks (first on a line), without its trailing
    // ones (last on a line), without both (alone on a line).
    std::vector<double> whole_, leading_, trailing_, alone_;
    std::vector<double> pieceSums_; // of whole widths, before piece k
    std::vector<double> meetSums_;  // of what neighbours add where they meet, before piece k
};

// Lines of the title in n lines whose longest is as short as it can be: of equal choices, the
// earliest cuts. The least longest line of k + 1 lines ending at each cut is worked out once
// for all n; width(first, last) gives the width of a line of pieces.
class EvenLines {
public:
    using Width = std::function<double(std::size_t, std::size_t)>;
    EvenLines(std::size_t cutCount, Width width) : m_(cutCount), width_(std::move(width)) {}

    struct Choice {
        std::vector<std::pair<std::size_t, std::size_t>> lines; // pieces first...last
        double longest = 0;
    };

    Choice choose(int n) {
        while (longest_.size() + 1 < std::size_t(n))
            addRow();
        const std::vector<double>& last = longest_[std::size_t(n - 2)];
        double leastLongest = none;
        std::size_t lastCut = 0;
        for (std::size_t c = std::size_t(n - 2); c < m_; ++c) {
            const double w = std::max(last[c], width_(c + 1, m_));
            if (w < leastLongest) {
                leastLongest = w;
                lastCut = c;
            }
        }
        Choice choice{{{lastCut + 1, m_}}, leastLongest};
        std::size_t c = lastCut;
        for (std::size_t k = std::size_t(n - 2); k > 0; --k) {
            const std::size_t p = from_[k][c];
            choice.lines.push_back({p + 1, c});
            c = p;
        }
        choice.lines.push_back({0, c});
        std::reverse(choice.lines.begin(), choice.lines.end());
        return choice;
    }

private:
    static constexpr double none = std::numeric_limits<double>::infinity();

    // longest[k][c]: the least longest line of k + 1 lines of which the last ends at cut c;
    // from[k][c]: the cut that ends the line before it.
    void addRow() {
        const std::size_t k = longest_.size();
        std::vector<double> row(m_, none);
        std::vector<std::size_t> from(m_);
        if (k == 0) {
            for (std::size_t c = 0; c < m_; ++c)
                row[c] = width_(0, c);
        } else {
            const std::vector<double>& before = longest_[k - 1];
            for (std::size_t c = k; c < m_; ++c)
                for (std::size_t p = k - 1; p < c; ++p) {
                    const double w = std::max(before[p], width_(p + 1, c));
                    if (w < row[c]) {
                        row[c] = w;
                        from[c] = p;
                    }
                }
        }
        longest_.push_back(std::move(row));
        from_.push_back(std::move(from));
    }

    std::size_t m_;
    Width width_;
    std::vector<std::vector<double>> longest_;
    std::vector<std::vector<std::size_t>> from_;
};

} // namespace

PlotTitleLines plotVerticalTitleLines(const QString& title, const PlotTextWidths& widths,
                                      double length, int maxLines) {
    const double room = std::max(0.0, length);
    const bool fits = widths.advance(title) <= room;
    if (fits || maxLines <= 1)
        return {{widths.elided(title, Qt::ElideRight, room)}, fits};
    const std::vector<Cut> cuts = cutsOf(title);
    if (cuts.empty()) // no place to break it
        return {{widths.elided(title, Qt::ElideRight, room)}, false};
    const std::size_t m = cuts.size();
    const int most = int(std::min<std::size_t>(std::size_t(maxLines), m + 1));

    // Widths from the model of the pieces: the choice costs a few short texts, however long
    // the title. A chosen line that measures otherwise (a font that shapes across more than
    // two pieces) has the choice made again on measured widths.
    TitlePieces pieces(title, cuts, widths);
    const bool modelled = pieces.model();
    std::map<std::pair<std::size_t, std::size_t>, double> measured;
    const auto measure = [&](std::size_t first, std::size_t last) {
        const auto [at, added] = measured.try_emplace({first, last}, 0.0);
        if (added)
            at->second = pieces.measured(first, last);
        return at->second;
    };
    const auto choose = [&](const EvenLines::Width& width) {
        EvenLines even(m, width);
        EvenLines::Choice choice;
        for (int n = 2; n <= most; ++n) {
            choice = even.choose(n);
            if (choice.longest <= room)
                break;
        }
        return choice;
    };
    EvenLines::Choice choice =
        modelled ? choose([&](std::size_t a, std::size_t b) { return pieces.modelled(a, b); })
                 : choose(measure);
    if (modelled)
        for (const auto& [first, last] : choice.lines)
            if (measure(first, last) != pieces.modelled(first, last)) {
                choice = choose(measure);
                break;
            }

    const bool whole = choice.longest <= room;
    std::vector<QString> lines;
    for (const auto& [first, last] : choice.lines)
        lines.push_back(whole ? pieces.line(first, last)
                              : widths.elided(pieces.line(first, last), Qt::ElideRight, room));
    return {lines, whole};
}
